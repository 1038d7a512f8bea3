// The scene file ".scn" beside a video (written scene by scene, read back into a list) and the
// scene list of a video.
#pragma once

#include "scenes/sceneclass.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <vector>

namespace kalvio {

// The video's path with its extension replaced by `extension` (".scn", ".srt" …).
QString ReplaceExtension(const QString& path, const QString& extension);

// Longest text a string field of the scene file holds, in UTF-16 units.
constexpr int kSceneStringMax = 254;

// Writes a scene file; after every added scene the file on disk is complete and readable.
// Used from one thread at a time. Every step is a no-op when the file could not be created.
class TwriteScene {
public:
    TwriteScene() = default;
    ~TwriteScene();
    TwriteScene(const TwriteScene&) = delete;
    TwriteScene& operator=(const TwriteScene&) = delete;

    // Starts the ".scn" of the video with the header only, in a temporary file beside it. False
    // when the file cannot be created.
    bool Open(const QString& videoPath);
    void AddScene(const TSceneClass& scene);
    // Puts the written file in the place of the ".scn"; false when it could not be written
    // completely, and the old ".scn" stays. A writer dropped without Close leaves the old file
    // as it was (a scan that failed before it ended).
    bool Close();

    bool IsOpen() const { return file_.isOpen(); }
    int Count() const { return count_; }
    const QString& FileName() const { return fileName_; } // the ".scn"

private:
    void WriteAt(const QByteArray& bytes);

    QSaveFile file_;
    QString fileName_;
    QString videoPath_; // as stored (cut to the field limit)
    int64_t position_ = 0;
    int64_t countOffset_ = 0;
    int count_ = 0;
};

// One entry of a scene list: its label and its scene.
struct TSceneEntry {
    QString Label;
    std::unique_ptr<TSceneClass> Scene;
};

class TSceneList {
public:
    std::vector<TSceneEntry> Entries;
    QString VideoPath;
    bool Modified = false;

    void Clear() { Entries.clear(); }
    int Count() const { return int(Entries.size()); }
    TSceneClass& Scene(int i) { return *Entries[size_t(i)].Scene; }
    const TSceneClass& Scene(int i) const { return *Entries[size_t(i)].Scene; }
    // Appends the scene with the label "Scène N: title".
    void Add(std::unique_ptr<TSceneClass> scene);

    // The video's ".scn" read into the list (the error entry appended when it is damaged), or,
    // without one, the placeholder "Scène unique" over the whole video. Answers whether the list
    // holds what a sound file (or no file) gives.
    bool Load(const QString& videoPath, const TSceneVideo* video);
    // Writes every scene to the video's ".scn". False when the file could not be created.
    bool Save();
};

// Appends one entry per scene read from the ".scn" at scnPath, numbered 1, 2, … from the
// list's current end; false for a file that cannot be opened or ends early.
bool ReadSceneFile(const QString& scnPath, TSceneList& list, const TSceneVideo* video = nullptr);
// Whether the file is what the writer leaves when it is closed with no scene: the header and
// nothing else. The reader refuses such a file; for an export it is a list of zero scenes.
bool IsEmptySceneFile(const QString& scnPath);

inline const QString kSceneFileErrorLabel = QStringLiteral("1: Erreur dans le fichier scn");

} // namespace kalvio
