// TSceneBase: the scene editor's panel: the current scene's number, start, duration, datecode
// and timecode, its picture, and its title and subtitle. Clicking the picture goes to the scene's
// picture frame; clicking the titles opens the title editor.
#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace kalvio {

class TSceneClass;

class TSceneBase : public QFrame {
public:
    explicit TSceneBase(QWidget* parent = nullptr);

    void Show(const TSceneClass& scene);
    void Clear();

    std::function<void()> OnPictureClicked, OnTitlesClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel *number_, *start_, *duration_, *datecode_, *timecode_, *picture_;
    QPlainTextEdit* titles_;
};

} // namespace kalvio
