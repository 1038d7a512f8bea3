/*
 * Joins the sorted list to the entry pool, the scanning thread and the playlists. An open, paste
 * or drop request reaches StartJob, which stops the running job and posts the new one; the thread
 * answers through Host, which passes its calls on to the list and its events. FileFound takes the
 * entry from the list, the pool or the scan, and AddEntry gives it its place. Saving goes the
 * other way, from the list's paths to an encoded playlist file.
 */
#include "files/filelist.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "files/playlist.h"
#include "files/settings.h"

namespace kalvio {

namespace {

constexpr qsizetype kMaxDropPath = 65530;

} // namespace

// ---- TCustomFichierListBox2 ----------------------------------------------------------------------

class TCustomFichierListBox2::Host final : public IOpenHost {
public:
    explicit Host(TCustomFichierListBox2& list) : list_(list) {}
    bool TestExtension(const QString& extension) override
    {
        // Without a callback, every extension is taken.
        return !list_.OnOpenTestExtension || list_.OnOpenTestExtension(extension);
    }
    void OpenStart() override
    {
        if (list_.OnOpenStart) list_.OnOpenStart();
    }
    void FolderFound(const QString& folder) override
    {
        if (list_.OnOpenFolderFound) list_.OnOpenFolderFound(folder);
    }
    TFichierClass EntryClassFor(const QString& path) override
    {
        // Reads the list and the pool without a lock, so it must run on the main thread. A listed
        // path gets an empty class, since its entry exists already.
        return list_.IndexOfPath(path) >= 0 ? TFichierClass() : list_.pool_.ClassToBuild(path);
    }
    void FileFound(const QString& folder, const QString& path, const TFichierPtr& built) override
    {
        list_.FileFound(folder, path, built);
    }
    void NameRefused(const QString& path) override
    {
        if (list_.OnOpenNameRefused) list_.OnOpenNameRefused(path);
    }
    void OpenEnd(int count) override
    {
        if (list_.OnOpenEnd) list_.OnOpenEnd(count);
    }

private:
    TCustomFichierListBox2& list_;
};

QString PreferredPlaylistIn(const QString& folder)
{
    QString path = folder;
    // "/films" and "/films/" both give "/films/kalvio.list".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + QStringLiteral("kalvio.list");
}

// The thread is built on *host_, so host_ has to stay declared before thread_. The two settings
// are read once, here.
TCustomFichierListBox2::TCustomFichierListBox2()
    : PreferredPlayList(PreferredPlaylistIn(Settings().DossierPlayList())),
      PreferredFolder(Settings().DossierFavori()),
      host_(std::make_unique<Host>(*this)),
      thread_(std::make_unique<TThreadOpen>(*host_))
{
}

TCustomFichierListBox2::~TCustomFichierListBox2()
{
    thread_.reset(); // stops the running job first: its calls reach this list
}

TFichierPtr TCustomFichierListBox2::AddPath(const QString& path)
{
    if (const int index = IndexOfPath(path); index >= 0) return EntryAt(index);
    TFichierPtr entry = pool_.Entry(path);
    // BeforeLister may refuse the entry; it is returned all the same, though not listed.
    if (entry) AddEntry(entry, false);
    return entry;
}

// The replaced entry stands for a file that is gone or has another name now.
void TCustomFichierListBox2::EntryReplaced(const TFichierPtr& oldEntry, const TFichierPtr& newEntry)
{
    const QString& oldPath = oldEntry->FullPath();
    // ReplaceEntry calls this before the new entry is stored. The pool is left alone when the path
    // is unchanged or when it holds another entry under the old path.
    if ((!newEntry || newEntry->FullPath() != oldPath) && pool_.Find(oldPath) == oldEntry) pool_.Remove(oldPath);
}

void TCustomFichierListBox2::FileFound(const QString& folder, const QString& path, const TFichierPtr& built)
{
    const int index = IndexOfPath(path);
    // A listed entry wins over one the scan built, so the list keeps the same object.
    TFichierPtr entry = index >= 0 ? EntryAt(index) : pool_.Adopt(path, built);
    // Listed or pooled when the scan asked, and no longer: built here, as AddPath does.
    if (!entry && !built && index < 0) entry = pool_.Entry(path);
    if (!entry) return;
    // Adding a listed entry again takes it out and back in, so its selection becomes
    // SelectionnerOuverts, except that the current item stays selected.
    AddEntry(entry, SelectionnerOuverts);
    if (OnOpenFileFound) OnOpenFileFound(folder, entry);
}

void TCustomFichierListBox2::StartJob(TOpenJob kind, const QStringList& paths)
{
    AbortOpen();
    thread_->Post(kind, paths);
}

void TCustomFichierListBox2::OpenPaths(const QStringList& paths) { StartJob(TOpenJob::Paths, paths); }
void TCustomFichierListBox2::OpenFolder(const QString& folder) { StartJob(TOpenJob::Folder, {folder}); }
void TCustomFichierListBox2::OpenPreferredFolder() { OpenFolder(PreferredFolder); }
void TCustomFichierListBox2::OpenPlaylist(const QString& file) { StartJob(TOpenJob::Playlist, {file}); }

void TCustomFichierListBox2::OpenPreferredPlaylist()
{
    // A missing file leaves the running job alone, since StartJob is not reached.
    if (!PreferredPlayList.isEmpty() && QFileInfo(PreferredPlayList).isFile()) OpenPlaylist(PreferredPlayList);
}

void TCustomFichierListBox2::OpenAllDrives() { StartJob(TOpenJob::AllDrives, {}); }

QStringList TCustomFichierListBox2::FileDropList(const QMimeData* data)
{
    QStringList paths;
    if (!data) return paths;
    QList<QUrl> urls = data->urls();
    // Files copied in a desktop file manager: "copy" or "cut", then one URL per line.
    static const QString kCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
    if (urls.isEmpty() && data->hasFormat(kCopiedFiles)) {
        const QList<QByteArray> lines = data->data(kCopiedFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) urls << QUrl(QString::fromUtf8(lines[i].trimmed()));
    }
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.size() <= kMaxDropPath) paths.append(path);
    }
    return paths;
}

void TCustomFichierListBox2::PasteFiles(const QMimeData* data)
{
    const QStringList paths = FileDropList(data);
    // With no usable path the running job goes on, whereas DropFiles starts its job even with an
    // empty list.
    if (!paths.isEmpty()) PasteFiles(paths);
}

void TCustomFichierListBox2::PasteFiles(const QStringList& paths) { StartJob(TOpenJob::Paste, paths); }

void TCustomFichierListBox2::DropFiles(const QMimeData* data)
{
    if (AcceptFiles) DropFiles(FileDropList(data));
}

void TCustomFichierListBox2::DropFiles(const QStringList& paths)
{
    if (AcceptFiles) StartJob(TOpenJob::Drop, paths);
}

void TCustomFichierListBox2::AbortOpen()
{
    // Abort comes first because waiting alone would let the job run to its natural end.
    thread_->Abort();
    thread_->WaitIdle();
}

void TCustomFichierListBox2::WaitOpen() { thread_->WaitIdle(); }

bool TCustomFichierListBox2::SavePlaylist(const QString& file, const QString& title, const QString& slogan)
{
    if (file.isEmpty()) return false;
    // Paths() follows the list order, so the playlist keeps the sorting shown.
    const QString text = PlaylistText(Paths(), title, slogan, SortIndex(), ToDateTime(QDateTime::currentDateTime()));
    return WritePlaylistFile(PlaylistTxtName(file), EncodePlaylist(text));
}

bool TCustomFichierListBox2::SavePreferredPlaylist(const QString& title, const QString& slogan)
{
    if (PreferredPlayList.isEmpty()) return false;
    const QString text = PlaylistText(Paths(), title, slogan, SortIndex(), ToDateTime(QDateTime::currentDateTime()));
    return WritePlaylistFile(PreferredPlayList, EncodePlaylist(text));
}

} // namespace kalvio
