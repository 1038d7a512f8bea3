// kalvio-cli's console: the answers to the commands' questions (from the flags, else the
// terminal), the progress bar, and the commands' messages and errors as lines.
#pragma once

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli.h"
#include "commands/userquestions.h"
#include "text/listeners.h"

namespace kalvio {
class TCommandSession;
}

namespace kalvio::cli {

QString OneLine(QString text);

enum class TReplyMode { Ask, YesToAll, NoToAll, No };

inline QString PlainCaption(TAnswer answer) { return AnswerCaption(answer).remove(QLatin1Char('&')); }

// The confirmations: from the flags, else from the terminal, else "&Non".
class TCliQuestions : public IUserQuestions {
public:
    explicit TCliQuestions(TReplyMode mode) : mode_(mode) {}
    void SetMode(TReplyMode mode) { mode_ = mode; }

    TAnswer Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons) override
    {
        const TAnswer answer = Reply(caption, text, buttons);
        if (answer != TAnswer::Yes && answer != TAnswer::YesToAll) refused = true;
        return answer;
    }
    void ShowMessage(const QString& text) override { std::printf("%s\n", OneLine(text).toUtf8().constData()); }
    void ShowError(const QString& text) override { error(OneLine(text)); }

    // A file was skipped or the command cancelled by an answer.
    bool refused = false;

private:
    static bool Offers(const std::vector<TAnswer>& buttons, TAnswer answer)
    {
        return std::find(buttons.begin(), buttons.end(), answer) != buttons.end();
    }

    TAnswer Reply(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons)
    {
        switch (mode_) {
        case TReplyMode::YesToAll: return Offers(buttons, TAnswer::YesToAll) ? TAnswer::YesToAll : TAnswer::Yes;
        case TReplyMode::NoToAll: return Offers(buttons, TAnswer::NoToAll) ? TAnswer::NoToAll : TAnswer::No;
        case TReplyMode::No: return TAnswer::No;
        case TReplyMode::Ask: break;
        }
        QString prompt = caption + QLatin1Char('\n')
                         + QString(text)
                               .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                               .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                         + QLatin1Char('\n');
        for (size_t i = 0; i < buttons.size(); ++i)
            prompt += QStringLiteral("  %1. %2").arg(i + 1).arg(PlainCaption(buttons[i]));
        std::fprintf(stderr, "%s\n", prompt.toUtf8().constData());
        for (;;) {
            std::fprintf(stderr, "Votre choix : ");
            std::fflush(stderr);
            std::string line;
            if (!std::getline(std::cin, line)) return TAnswer::Cancel; // the question dismissed
            const QString reply = QString::fromUtf8(line).trimmed();
            bool isNumber = false;
            const int number = reply.toInt(&isNumber);
            if (isNumber && number >= 1 && number <= int(buttons.size())) return buttons[size_t(number - 1)];
            for (TAnswer b : buttons)
                if (reply.compare(PlainCaption(b), Qt::CaseInsensitive) == 0) return b;
        }
    }

    TReplyMode mode_;
};

// The gauge: a bar on stderr when it is a terminal, nothing otherwise.
class TCliProgress {
public:
    TCliProgress() : shown_(::isatty(STDERR_FILENO)) {}

    void Start(int maximum)
    {
        max_ = maximum;
        Draw(0);
    }
    void Set(int position) { Draw(position); }
    void End()
    {
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }
    // Before another line is printed.
    void Break() { End(); }

private:
    void Draw(int position)
    {
        if (!shown_) return;
        const int width = 40;
        const double part = max_ > 0 ? std::clamp(double(position) / max_, 0.0, 1.0) : 0.0;
        const int filled = int(part * width);
        std::string bar(size_t(filled), '#');
        bar.append(size_t(width - filled), '.');
        std::fprintf(stderr, "\r[%s] %3d %%", bar.c_str(), int(part * 100));
        std::fflush(stderr);
        drawn_ = true;
    }

    bool shown_;
    bool drawn_ = false;
    int max_ = 0;
};

// The engine's messages on stdout, its errors (and their causes) on stderr; an error or a
// swallowed failure sets `failed`. Heard while the connections are kept.
[[nodiscard]] TConnections WireCommandOutput(TCommandSession& session, TCliProgress& progress,
                                             std::atomic<bool>& failed);

} // namespace kalvio::cli
