// A painted circle used as a control, as large as fits the control and
// centred. It ignores the mouse, so a tap reaches what lies underneath.
#pragma once

#include <QColor>
#include <QWidget>

class TCircle : public QWidget {
    Q_OBJECT
public:
    explicit TCircle(QWidget* AParent = nullptr);

    QColor Fill() const { return FFill; }
    void SetFill(const QColor& AValue);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QColor FFill = Qt::red;
};
