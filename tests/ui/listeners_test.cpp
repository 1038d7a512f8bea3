// Events heard by several listeners: each connected listener called in order, a connection
// dropped during a delivery heard no more, the list's and the engine's events reaching two
// listeners of a real list and a real engine.
#include "text/listeners.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <optional>

#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "windowtesting.h"

#include <QTemporaryDir>

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

TEST(Listeners, EveryListenerHearsUntilItsConnectionGoes)
{
    TListeners<int> event;
    QStringList heard;
    std::optional<TConnection> second;
    TConnection first = event.Connect([&](int v) {
        heard << QStringLiteral("first %1").arg(v);
        if (v == 2) second.reset(); // removed while this event is delivered
    });
    second = event.Connect([&](int v) { heard << QStringLiteral("second %1").arg(v); });
    {
        TConnection third = event.Connect([&](int v) { heard << QStringLiteral("third %1").arg(v); });
        event(1);
    }
    event(2);
    event(3);
    EXPECT_EQ(heard, (QStringList{"first 1", "second 1", "third 1", "first 2", "first 3"}));
    EXPECT_EQ(event.Count(), 1);
    first.Disconnect();
    EXPECT_FALSE(event);
    event(4);
    EXPECT_EQ(heard.size(), 5);
}

TEST(Listeners, AConnectionMayOutliveItsEvent)
{
    TConnection kept;
    {
        TListeners<> event;
        kept = event.Connect([] {});
        EXPECT_TRUE(kept.Connected());
    }
    EXPECT_FALSE(kept.Connected());
    kept.Disconnect(); // nothing left to tell
}

TEST(Listeners, ListenerConnectedDuringADeliveryHearsTheNextEvent)
{
    TListeners<> event;
    int late = 0;
    TConnection added;
    TConnection adder = event.Connect([&] {
        if (!added.Connected()) added = event.Connect([&] { ++late; });
    });
    event();
    EXPECT_EQ(late, 0);
    event();
    EXPECT_EQ(late, 1);
}

// The list's active-file event and the engine's end of a command, each heard by two listeners;
// the second listener of the list is removed by the first while the event is delivered.
TEST(Listeners, TheListAndTheEngineTellEveryListener)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    TCommandSession session(nullptr);
    TCustomFichierListBox2& list = session.List();
    list.OnOpenTestExtension = [](const QString& extension) { return extension == QLatin1String(".avi"); };

    QStringList heard;
    std::optional<TConnection> second;
    const TConnection first = list.OnActiveChange.Connect([&](const TFichierPtr& entry) {
        heard << "first " + (entry ? entry->FileName() : QStringLiteral("-"));
        if (entry && entry->FileName() == "b.avi") second.reset();
    });
    second = list.OnActiveChange.Connect(
        [&](const TFichierPtr& entry) { heard << "second " + (entry ? entry->FileName() : QStringLiteral("-")); });
    list.OpenPaths({dir.filePath("a.avi"), dir.filePath("b.avi")});
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 2 && !list.Busy(); }));
    list.Activate(list.IndexOfPath(dir.filePath("a.avi")));
    list.Activate(list.IndexOfPath(dir.filePath("b.avi")));
    list.Activate(list.IndexOfPath(dir.filePath("a.avi")));
    ASSERT_GE(heard.size(), 4);
    EXPECT_EQ(heard.mid(heard.size() - 4), (QStringList{"first a.avi", "second a.avi", "first b.avi", "first a.avi"}))
        << heard.join(", ").toStdString();

    int ends1 = 0, ends2 = 0;
    const TConnection end1 = session.Engine().OnEndCommand.Connect([&] { ++ends1; });
    const TConnection end2 = session.Engine().OnEndCommand.Connect([&] { ++ends2; });
    tCustomCmd nothing;
    nothing.Nombre = fnNone;
    nothing.OnExecution = [](TEntry*, const QStringList&, TCommandEngine&, int) {};
    ASSERT_TRUE(session.Start(&nothing));
    session.WaitForEnd();
    EXPECT_EQ(ends1, 1);
    EXPECT_EQ(ends2, 1);
}
