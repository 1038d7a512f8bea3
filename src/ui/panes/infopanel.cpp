// TBaseFrame.
#include "ui/panes/infopanel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include "commands/damagereport.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "text/dateformat.h"
#include "text/frenchlocale.h"

namespace kalvio {

namespace {

// Fills a fixed-size panel of labels from one file entry and offers their texts for copying. The
// constructor creates the value labels under object names, and those names are the keys by which
// Show writes them, Clear empties them and the context menu reads them back, so a copied value is
// the text on display. Show also keeps the entry, from which the menu takes the path, size and
// write time; Clear drops it, and without an entry no menu opens.
QString DatecodeShown(const TaviFichier& e)
{
    // Zero or less counts as no datecode and gives the entry's own text, which also goes to the
    // formatter as its third argument.
    if (e.Datecode() > 0) return FormatDateTimeOr(Settings().FormatAfficherDatecode(), e.Datecode(), e.DatecodeText());
    return e.DatecodeText();
}

} // namespace

// No separator is added here, so the space before the DV type has to come from DVTypeText.
QString CodecText(const TaviFichier& e) { return e.Codec() + e.DVTypeText(); }

// The two durations are compared as texts, so a difference too small to show in them is not
// reported. "00:10" with audio "00:12" gives "00:10 (00:12)".
QString DurationWithAudio(const TaviFichier& e)
{
    const QString audio = e.AudioDurationText();
    return audio.isEmpty() || audio == e.DurationText()
               ? e.DurationText()
               : e.DurationText() + QStringLiteral(" (") + audio + QLatin1Char(')');
}

QString InfoPanelHint(const TaviFichier& e, const QString& dateFormat)
{
    QString hint = QStringLiteral("Fichier  : ") + e.FullPath() + QStringLiteral("\nTaille   : ")
                   + fr::FormatThousands(e.Size()) + QStringLiteral("\nModifié  : ")
                   + FormatDateTimeOr(dateFormat, e.LastWriteTime(), QString());
    if (e.CutShort()) hint += QLatin1Char('\n') + e.TruncatedText();
    return hint;
}

// The labels are children of the panel, which deletes them; the members are plain pointers to
// them.
TBaseFrame::TBaseFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BaseFrame"));
    setFrameShape(QFrame::StyledPanel);
    // One line more than the values and the markers: the damaged frames of the file's report.
    setFixedSize(252, 189);
    name_ = new QLabel(QStringLiteral("---"), this);
    name_->setObjectName(QStringLiteral("LabNom"));
    name_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name_->setGeometry(8, 6, 236, 20);
    name_->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold; font-size: 13px;"));
    name_->setToolTip(
        QStringLiteral("Nom du fichier. Cliquez dessus pour  y accéder dans le dossier qui le contient."));
    name_->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the panel watches the label's events in eventFilter.
    name_->installEventFilter(this);
    // Rows follow every 16 pixels, from 32 to 144. The names mix "lab" and "Lab", and the lookups
    // elsewhere must repeat them exactly.
    AddValue("Datecode", "labDatecode", 32);
    AddValue("Timecode", "LabTimecode", 48);
    AddValue("codec", "LabCodec", 64);
    AddValue("Image", "LabImage", 80);
    AddValue("Durée", "LabDuree", 96);
    AddValue("Fps", "labFPS", 112);
    AddValue("Audio", "LabAudio1", 128);
    AddValue(nullptr, "LabAudio2", 144);
    scn_ = new QLabel(QStringLiteral("scn"), this);
    scn_->setObjectName(QStringLiteral("labscn"));
    scn_->setStyleSheet(QStringLiteral("color: grey;"));
    scn_->setGeometry(8, 150, 30, 16);
    srt_ = new QLabel(QStringLiteral("srt"), this);
    srt_->setObjectName(QStringLiteral("labsrt"));
    srt_->setStyleSheet(QStringLiteral("color: grey;"));
    srt_->setGeometry(40, 150, 30, 16);
    shift_ = new QLabel(this);
    shift_->setObjectName(QStringLiteral("labDecalage"));
    shift_->setStyleSheet(QStringLiteral("color: red;"));
    shift_->setGeometry(150, 150, 96, 16);
    damage_ = new QLabel(this);
    damage_->setObjectName(QStringLiteral("labDommages"));
    damage_->setStyleSheet(QStringLiteral("color: red; font-size: 11px;"));
    damage_->setGeometry(8, 166, 236, 14);
    auto* gauge = new QProgressBar(this);
    gauge->setObjectName(QStringLiteral("Gauge1"));
    gauge->setGeometry(8, 181, 236, 8);
    gauge->setTextVisible(false);
    gauge->hide();
    // Must come after the AddValue calls, because Clear uses the labels it looks up without
    // testing for null.
    Clear();
}

// A null caption leaves the left column empty, as for the second audio line. Captions are read as
// UTF-8 because of accents such as in "Durée".
QLabel* TBaseFrame::AddValue(const char* caption, const char* name, int y)
{
    if (caption) {
        auto* c = new QLabel(QString::fromUtf8(caption), this);
        c->setStyleSheet(QStringLiteral("font-size: 11px;"));
        c->setGeometry(8, y, 70, 16);
    }
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    value->setStyleSheet(QStringLiteral("font-weight: bold;"));
    value->setGeometry(80, y, 168, 16);
    return value;
}

// The search is case-sensitive and gives null for an unknown name. Show, Clear and the menu use
// the result unchecked, so renaming a label means changing them too.
QLabel* TBaseFrame::Value(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

// A null entry, or one that is not a TaviFichier, leaves the previous file on display; emptying
// the panel takes a call to Clear.
void TBaseFrame::Show(const TFichierPtr& entry)
{
    const auto* e = dynamic_cast<const TaviFichier*>(entry.get());
    if (!e) return;
    entry_ = entry;
    // The name shrinks to fit the line, never below 8 points.
    QFont font = name_->font();
    font.setBold(true);
    // Measuring starts again from 13 pixels for every file, so a long name does not leave the next
    // one small.
    font.setPixelSize(13);
    const int width = QFontMetrics(font).horizontalAdvance(e->FileName());
    if (width > name_->width() - 10) {
        // Scales in proportion to the room: a name 452 pixels wide in the 226 available gets 226 *
        // 13 / 452, which is 6 pixels. The outer max keeps the size valid, since a pixel size must
        // be above zero.
        font.setPixelSize(std::max(1, (name_->width() - 10) * 13 / std::max(1, width)));
        if (font.pointSizeF() > 0 && font.pointSizeF() < 8) font.setPointSize(8);
        // QFontInfo gives a point size even for a font sized in pixels, for which QFont itself
        // reports -1.
        if (QFontInfo(font).pointSizeF() < 8) font.setPointSize(8);
    }
    name_->setFont(font);
    name_->setText(e->FileName());
    Value("labDatecode")->setText(DatecodeShown(*e));
    // Only the plus sign is added here; the text of a negative shift is used as it comes.
    if (e->DisplayShift() != 0) {
        shift_->setText(e->DisplayShift() > 0 ? QLatin1Char('+') + e->DisplayShiftText() : e->DisplayShiftText());
        shift_->show();
    } else {
        shift_->hide();
    }
    scn_->setVisible(e->HasSceneFile());
    srt_->setVisible(e->HasSubtitleFile());
    // The count of the damaged-frames report, when one lies where that command writes it.
    const int damaged = DamageReportCount(DamageReportPath(e->FullPath()));
    damage_->setText(damaged > 0 ? QStringLiteral("Images endommagées : %1").arg(damaged) : QString());
    damage_->setVisible(damaged > 0);
    Value("LabTimecode")->setText(e->TimecodeText());
    Value("LabCodec")->setText(CodecText(*e));
    Value("LabImage")->setText(e->PictureText() + e->AspectText());
    Value("LabDuree")->setText(DurationWithAudio(*e));
    // A capture cut short: the duration of the frames it holds, in red, and what it lost.
    Value("LabDuree")
        ->setStyleSheet(e->CutShort() ? QStringLiteral("font-weight: bold; color: red;")
                                      : QStringLiteral("font-weight: bold;"));
    Value("LabDuree")->setToolTip(e->TruncatedText());
    // Up to 15 significant digits without trailing zeros, so 25 shows as "25"; a rate of zero
    // leaves the line blank.
    Value("labFPS")->setText(e->FramesPerSecond() == 0 ? QString() : QString::number(e->FramesPerSecond(), 'g', 15));
    Value("LabAudio1")->setText(e->AudioText());
    Value("LabAudio2")->setText(e->AudioFormatText());
    setToolTip(InfoPanelHint(*e, Settings().FormatAfficherDatecode()));
}

void TBaseFrame::Clear()
{
    entry_.reset();
    name_->setText(QStringLiteral("---"));
    for (const char* n :
         {"labDatecode", "LabTimecode", "LabCodec", "LabImage", "LabDuree", "labFPS", "LabAudio1", "LabAudio2"})
        Value(n)->clear();
    scn_->hide();
    srt_->hide();
    shift_->hide();
    damage_->clear();
    damage_->hide();
    setToolTip(QString());
}

// Reacts to the release of any mouse button. The callback is tested first because calling an empty
// std::function throws, and the event still goes on to the label.
bool TBaseFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::MouseButtonRelease && OnNameClicked) OnNameClicked();
    return QFrame::eventFilter(watched, event);
}

void TBaseFrame::Copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }

void TBaseFrame::contextMenuEvent(QContextMenuEvent* event)
{
    const auto* e = dynamic_cast<const TaviFichier*>(entry_.get());
    if (!e) return;
    QMenu menu(this);
    // The text is captured by value, as the action runs after this helper's argument is gone.
    auto add = [&](const char* caption, const QString& text) {
        menu.addAction(QString::fromUtf8(caption), this, [this, text] { Copy(text); });
    };
    add("Copier le datecode", Value("labDatecode")->text());
    add("Copier le timecode", Value("LabTimecode")->text());
    add("Copier le codec", Value("LabCodec")->text());
    add("Copier la taille d'image", Value("LabImage")->text());
    add("Copier la durée", Value("LabDuree")->text());
    add("Copier le fps", Value("labFPS")->text());
    // The two audio lines are joined by a carriage return alone, without a line feed.
    add("Copier l'audio", Value("LabAudio1")->text() + QLatin1Char('\r') + Value("LabAudio2")->text());
    // The path and the name are copied in lower case, unlike on the panel.
    add("Copier le nom complet", e->FullPath().toLower());
    add("Copier le nom court", e->FileName().toLower());
    add("Copier la date du fichier",
        FormatDateTimeOr(Settings().FormatAfficherDatecode(), e->LastWriteTime(), QString()));
    add("Copier la taille du fichier", fr::FormatThousands(e->Size()));
    // Runs its own event loop until the menu closes, so the panel may change meanwhile; the texts
    // were taken before, and the entry is not used afterwards.
    menu.exec(event->globalPos());
}

} // namespace kalvio
