// Recording a macro into the script editor's lines, and running them.
#pragma once

#include <QDateTime>
#include <QStringList>

namespace kalvio {

class TBzScript;

class TMacroRecorder {
public:
    // lines: the editor's text, which the recorder fills.
    explicit TMacroRecorder(QStringList& lines) : lines_(lines) {}
    ~TMacroRecorder();

    // Clears the lines and writes the header ("//Macro enregistrée le <long date> à <long time>",
    // an empty line, "begin"); from now on every action applied adds its line. Starting again
    // while recording starts over.
    void Start(const QDateTime& now = QDateTime::currentDateTime());
    // Adds "end." and stops recording (nothing when not recording).
    void Stop();
    bool Recording() const;

    // The lines compiled and run by the engine: what the message pane shows (the compiler's
    // messages, then the run's).
    QStringList Execute(TBzScript& engine) const;

private:
    QStringList& lines_;
};

} // namespace kalvio
