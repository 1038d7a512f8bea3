// What the command engine offers the handlers of a command: messages, errors, progress, the
// abort flag, the completion signal and the list updates, each handed to the main thread.
#include "commands/commandengine.h"
#include "commands/filechanges.h"

#include <algorithm>
#include <chrono>

#include <QFile>
#include <QFileInfo>

namespace kalvio {

namespace {

// Equal text is enough, even when nothing exists there. Otherwise both must exist:
// canonicalFilePath gives an empty string for a missing file, so two missing paths would compare
// equal. It resolves symbolic links, so a link and its target match.
bool SameFile(const QString& a, const QString& b)
{
    if (a == b) return true;
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

void TCommandEngine::ReportMessage(const QString& text)
{
    {
        // The lock ends before the hand-over, so a handler that needs textMutex_ on the main
        // thread does not find it held by this call.
        std::lock_guard lock(textMutex_);
        lastMessage_ = text;
    }
    // The work captures by reference, here and in the calls below, so it relies on RunOnMain
    // returning only once the work has run.
    RunOnMain([&] {
        if (OnMessageCommand) OnMessageCommand(text);
    });
}

void TCommandEngine::ReportError(const QString& text, TErrorType kind, const QString& cause)
{
    {
        std::lock_guard lock(textMutex_);
        lastError_ = text;
        lastErrorCause_ = cause;
        lastErrorKind_ = kind;
    }
    passError_ = kind;
    RunOnMain([&] {
        if (OnErrorCommand) OnErrorCommand(text, kind, cause);
    });
}

void TCommandEngine::StartProgress(int maximum)
{
    progressMax_ = maximum;
    progressPosition_ = 0;
    RunOnMain([&] {
        if (OnStartProgress) OnStartProgress(maximum);
    });
}

void TCommandEngine::SetProgress(int position)
{
    progressPosition_ = position;
    RunOnMain([&] {
        if (OnSetProgress) OnSetProgress(position);
    });
}

void TCommandEngine::EndProgress()
{
    RunOnMain([&] {
        if (OnEndProgress) OnEndProgress();
    });
}

bool TCommandEngine::WaitSignal(int ms)
{
    std::unique_lock lock(signalMutex_);
    // The flag is tested before sleeping, so a signal raised before the wait still counts. A
    // negative time becomes 0, which only polls.
    if (!signalCv_.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [this] { return signalled_; }))
        return false;
    // A successful wait uses the signal up. Several signals raised before one wait count as one,
    // and WaitSignal(0) drops a leftover.
    signalled_ = false;
    return true;
}

void TCommandEngine::Signal()
{
    {
        std::lock_guard lock(signalMutex_);
        signalled_ = true;
    }
    signalCv_.notify_all();
}

// ---- list updates ----------------------------------------------------------------------------

void TCommandEngine::AddFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    RunOnMain([&] { DestFichierListbox->AddPath(path, makeEntry_); });
}

void TCommandEngine::RemoveFile()
{
    if (!current_) return;
    RunOnMain([&] {
        SourceFichierListbox->RemoveEntry(current_);
        // The list may free the removed entry at once, so the pointer goes in the same hand-over.
        current_ = nullptr;
    });
}

void TCommandEngine::ReloadFile()
{
    if (!current_) return;
    // The entry is built before the hand-over; if none comes back, the list keeps the old one.
    std::unique_ptr<TEntry> fresh = MakeEntry(current_->FullPath());
    if (!fresh) return;
    RunOnMain([&] { current_ = SourceFichierListbox->PutInPlace(current_, std::move(fresh)); });
}

void TCommandEngine::ReplaceFile(const QString& path)
{
    if (!current_ || path.isEmpty() || !QFileInfo::exists(path)) return;
    // A destination that is the file itself stays.
    if (!SameFile(path, current_->FullPath())) QFile::remove(current_->FullPath());
    std::unique_ptr<TEntry> fresh = MakeEntry(path);
    if (!fresh) return;
    RunOnMain([&] { current_ = SourceFichierListbox->ReplaceEntry(current_, std::move(fresh)); });
}

void TCommandEngine::RenameFile(const QString& path)
{
    if (!current_ || path.isEmpty()) return;
    // The handler may have moved the file already; otherwise it moves here, never onto a name
    // that is taken, even one taken since it was checked.
    const QString old = current_->FullPath();
    // If the old path is gone, the handler has moved the file and only the list is left to update.
    // The same holds when both paths lead to one file.
    if (old != path && QFileInfo::exists(old) && !SameFile(old, path)) {
        switch (RenameNoReplace(old, path)) {
        case TRenameResult::Done: break;
        // Throwing here skips the list update, so the entry keeps its old path.
        case TRenameResult::TargetExists:
            throw ECommandError(
                QStringLiteral("Impossible de renommer %1 en %2 : un fichier de ce nom existe déjà.").arg(old, path));
        case TRenameResult::Failed:
            throw ECommandError(QStringLiteral("Impossible de renommer %1 en %2").arg(old, path));
        }
    }
    // The list may answer with a rebuilt entry and drop the old one, so current_ must take the
    // returned pointer.
    RunOnMain([&] { current_ = SourceFichierListbox->RenameEntry(current_, path, makeEntry_); });
}

} // namespace kalvio
