// The compass over the map: a round disc with a north pointer on it. Nothing
// turns the pointer: the map is never rotated, so north is always up.
#pragma once
#include <QWidget>

// The pointer: an arrow head pointing up, notched at its base, with a white
// "N" on it. It lets mouse events through to what is under it.
class TNorthPointer : public QWidget {
    Q_OBJECT
public:
    static constexpr int PointerWidth = 26;
    static constexpr int PointerHeight = 33;
    // Depth of the notch at the base, as a part of the height.
    static constexpr double Inset = 0.25;
    static const QColor PointerColor;

    explicit TNorthPointer(QWidget* Parent = nullptr);
    QString Text() const { return FText; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FText = QStringLiteral("N");
};

// The disc: aqua, partly transparent, without an outline.
class TCompassCircle : public QWidget {
    Q_OBJECT
public:
    static constexpr int Diameter = 60;
    static constexpr double FillOpacity = 0.8;
    static const QColor FillColor;

    explicit TCompassCircle(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};
