// The small frame of one conversation row: date, time, title, participants
// and the unread count. It holds no logic beyond its display; it ignores the
// mouse, so a tap reaches the row (TLbiConversation).
//
// Layout (design size 502 x 80, margins 3 on every side):
//   Rectangle1 fills the frame: #2E3941, corner radius 10;
//     Layout1 (top, 29 high, margins 3 left, top and right):
//       TextHeure (left, 50 wide, 14 bold white), Layout2 (right, 50 wide)
//       holding CircleQ (red, 33 x 17, centred, margins 8 top and bottom)
//       with TextQ (bold white), TextDate (the rest, 14 white);
//     TextDestinataires (bottom, 15 high, size 8, white);
//     TextTitre (the rest, size 18, white).
#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;
class TCircle;
class TRectangle;

// An unread count as a badge shows it: past 999, "999+", so that it stays
// within its circle whatever the count.
QString TexteNonLus(int ANombre);

class TFrameConversationLbi : public QWidget {
    Q_OBJECT
public:
    static constexpr int LargeurConception = 502;
    static constexpr int HauteurConception = 80;
    static constexpr int Marge = 3;

    explicit TFrameConversationLbi(QWidget* AOwner = nullptr);

    // ---- Components.
    TRectangle* Rectangle1;
    QWidget* Layout1;
    QLabel* TextDate;
    QWidget* Layout2;
    TCircle* CircleQ;
    QLabel* TextQ;
    QLabel* TextHeure;
    QLabel* TextDestinataires;
    QLabel* TextTitre;

    const QString& Titre() const { return FTitre; }
    void SetTitre(const QString& AValue);
    const QString& Destinataires() const { return FDestinataires; }
    void SetDestinataires(const QString& AValue);
    bool Nouvelle() const { return FNouvelle; }
    void SetNouvelle(bool AValue) { FNouvelle = AValue; }
    // The unread count; the red circle shows exactly when it is not 0.
    int NbNonLus() const { return FNbNonLus; }
    void SetNbNonLus(int AValue);
    // Shows the time in the system's short time format, and "Aujourd'hui"
    // for today's date, else the date in the system's short date format.
    const QDateTime& DateHeure() const { return FDateHeure; }
    void SetDateHeure(const QDateTime& AValue);
    qint32 idConversation() const { return FidConversation; }
    void SetidConversation(qint32 AValue) { FidConversation = AValue; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Dispose();

    QString FTitre;
    QString FDestinataires;
    bool FNouvelle = false;
    int FNbNonLus = 0;
    QDateTime FDateHeure;
    qint32 FidConversation = 0;
};
