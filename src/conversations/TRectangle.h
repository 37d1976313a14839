// A painted rectangle used as a control: plain or vertical gradient fill,
// optional stroke, rounded corners. It ignores the mouse, so a tap reaches
// what lies underneath.
#pragma once

#include <QColor>
#include <QWidget>

class TRectangle : public QWidget {
    Q_OBJECT
public:
    explicit TRectangle(QWidget* AParent = nullptr);

    QColor Fill() const { return FFill; }
    void SetFill(const QColor& AValue);
    // Top colour of a vertical gradient ending in Fill at the bottom; an
    // invalid colour (the default) fills plainly.
    QColor FillHaut() const { return FFillHaut; }
    void SetFillHaut(const QColor& AValue);
    // Stroke colour; invalid (the default): no stroke.
    QColor Stroke() const { return FStroke; }
    void SetStroke(const QColor& AValue);
    double Radius() const { return FRadius; }
    void SetRadius(double AValue);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QColor FFill = Qt::white;
    QColor FFillHaut;
    QColor FStroke;
    double FRadius = 0;
};

