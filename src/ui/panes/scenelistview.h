// TSFrame: the scene list of the scene editor: the video's name above one line per scene
// ("Scène 3: …"); choosing a line selects that scene.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

namespace kalvio {

class TSceneList;

class TSFrame : public QWidget {
public:
    explicit TSFrame(QWidget* parent = nullptr);

    // The lines of the list, the video's name as the caption; `current` selected.
    void ShowList(const TSceneList& list, const QString& videoName, int current);
    int Current() const;

    // A line chosen by the user.
    std::function<void(int index)> OnSelect;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* caption_;
    QListWidget* lines_;
    bool showing_ = false;
};

} // namespace kalvio
