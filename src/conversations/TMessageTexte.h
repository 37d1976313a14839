// Measures the two parts of a bubble (the message part and the data part)
// against the width of their text controls and sizes the controls.
//
// Each control shows its part as THtmlMessage reads it and is as high as the
// text it draws at its width (THTMLText::Hauteur): a plain line keeps its
// font's height plus 2, a taller line its drawn height, a wrapped line one
// such height per display line. A part is laid out again only when its text,
// its control's width, its font or its shown part changed.
#pragma once

#include <QString>

class TFrameChat;
class THTMLText;

class TMessageTexte {
public:
    // AhtData may be null (the quoted message has no data control).
    TMessageTexte(TFrameChat* AFrameChat, THTMLText* AhtMessage, THTMLText* AhtData);

    TFrameChat* FrameChat() const { return FFrameChat; }
    THTMLText* htMessage() const { return FhtMessage; }
    THTMLText* htData() const { return FhtData; }

    // The message part and the data part to show.
    const QString& Texte() const { return FTexte; }
    void SetTexte(const QString& AValue) { FTexte = AValue; }
    const QString& Data() const { return FData; }
    void SetData(const QString& AValue) { FData = AValue; }

    // Height of the message part plus the data part. The message part is
    // always measured into htMessage; an empty data part hides htData and adds
    // 0; otherwise it is measured into htData, which is shown (no data
    // control: adds 0).
    double CalcSize();

    // Hands ATexte to AControl, measures it at the control's width, sets the
    // control's height and returns that height.
    double CalcSizeHtml(THTMLText* AControl, const QString& ATexte);

    // Whether a part shows only the first part of its text.
    bool Tronque() const;
    // Shows more of every part that is cut (THTMLText::AfficheSuite).
    void AfficheSuite();

private:
    TFrameChat* FFrameChat;
    THTMLText* FhtMessage;
    THTMLText* FhtData;
    QString FTexte;
    QString FData;
};
