// A button laid over the map: a light rounded plate with its picture on top
// and its caption below, wrapped onto two lines when needed; a button with
// only a caption shows it centred.
#pragma once
#include <QAbstractButton>

class TMapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TMapButton(QWidget* Parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    bool FHovered = false;
};
