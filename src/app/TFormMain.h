// The program's one window. It hosts the main frame and keeps the focused
// control above the on-screen keyboard: when the keyboard covers the control,
// the content is made taller and scrolled up by the covered height; when the
// keyboard goes, or the focus moves to a control it does not cover, the
// content goes back in place.
#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QLocale;
class TFrameMain;

// A rectangle by its four edges, as the keyboard's bounds are kept.
struct TRectF {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool IsZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    // Strict overlap: rectangles that only touch do not intersect.
    bool IntersectsWith(const TRectF& R) const
    {
        return Left < R.Right && Right > R.Left && Top < R.Bottom && Bottom > R.Top;
    }
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // AArguments: the command line without the program name;
    // ADossierDonnees: the cache folder (empty: the executable's directory).
    explicit TFormMain(const QStringList& AArguments = {}, const QString& ADossierDonnees = QString(),
                       QWidget* AParent = nullptr);
    ~TFormMain() override;

    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* MainLayout1 = nullptr;
    TFrameMain* FrameMain = nullptr;

    TRectF FKBBounds;
    bool FNeedOffset = false;

    void FormCreate();
    // ABounds in screen coordinates.
    void FormVirtualKeyboardShown(QObject* Sender, bool KeyboardVisible, const QRect& ABounds);
    void FormVirtualKeyboardHidden(QObject* Sender, bool KeyboardVisible, const QRect& ABounds);
    void FormFocusChanged(QObject* Sender);
    void UpdateKBBounds();
    void RestorePosition();
    void CalcContentBoundsProc(QObject* Sender, QRectF& ContentBounds);

    // State of the content, for the program and tests.
    int ViewportY() const;
    bool MainLayoutFillsScrollBox() const;

    // The on-screen keyboard's rectangle in screen coordinates, from the
    // input method's keyboard rectangle AClavier.
    static QRect RectangleClavierEcran(const QRectF& AClavier);

    // The program's dates and numbers are French, whatever the system's
    // locale: the operators' SDIS are French services.
    static QLocale LocaleDuProgramme();

protected:
    // Return and Enter press the focused button of every window of the
    // program, as Space does (Qt leaves Return to a dialog's default button),
    // and click the current row of a focused list.
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;

private:
    void KeyboardChanged();
    // The window's smallest size: what the pages need to show every control
    // (their layouts' minimum), within the screen's available area.
    void AjusteTailleMinimum();

    QStringList FArguments;
    QString FDossierDonnees;
};
