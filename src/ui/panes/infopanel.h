// TBaseFrame: the information panel.
// The information panel above the file list: the displayed file's name, datecode, timecode,
// codec, picture, duration, frame rate and audio, with a menu that copies each of them.
#pragma once

#include <QFrame>

#include "files/entrypool.h"

class QLabel;

namespace kalvio {

class TaviFichier;

class TBaseFrame : public QFrame {
public:
    explicit TBaseFrame(QWidget* parent = nullptr);

    // Nothing when there is no entry.
    void Show(const TFichierPtr& entry);
    void Clear();
    // Runs when the name is clicked (the parent folder).
    std::function<void()> OnNameClicked;

    QLabel* Value(const char* name) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* AddValue(const char* caption, const char* name, int y);
    void Copy(const QString& text);

    TFichierPtr entry_;
    QLabel* name_;
    QLabel* scn_;
    QLabel* srt_;
    QLabel* shift_;
    QLabel* damage_; // "Images endommagées : N" from the file's damaged-frames report
};

// The panel's hint: "Fichier  : " path, "Taille   : " size with grouped digits, "Modifié  : "
// the last write in the datecode display format, then for a capture cut short what it lost.
QString InfoPanelHint(const TaviFichier& entry, const QString& dateFormat);
// The codec with the DV type ("dvsd (type 2)"), the duration with the audio's when it differs.
QString CodecText(const TaviFichier& entry);
QString DurationWithAudio(const TaviFichier& entry);

} // namespace kalvio
