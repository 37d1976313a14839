// The hook through which a chat bubble has a filled input form rendered.
//
// A bubble never opens the local store; for a "jsonms:" text it hands the
// parsed payload to the conversations screen, which loads the mask named by
// the payload and renders it. The screen sets InterfaceMain to itself when it
// is created and clears it when it is destroyed; bubbles exist only while a
// screen does. A bubble that finds no screen (InterfaceMain null) shows the
// text as typed instead of dereferencing nothing.
#pragma once

#include <QString>

class TMasqueJSON;

class IInterfaceMain {
public:
    virtual ~IInterfaceMain() = default;

    // Fills texte (the message part) and data (the data part) with the
    // rendering of the filled form AMasque: the mask name and one line per
    // field; short form (as quoted in an answer) when FormatCourt is set.
    virtual void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data,
                                  bool FormatCourt) = 0;

protected:
    IInterfaceMain() = default;
    IInterfaceMain(const IInterfaceMain&) = default;
    IInterfaceMain& operator=(const IInterfaceMain&) = default;
};

// The process-wide screen bubbles ask; set and cleared by the conversations
// screen (UI thread only).
extern IInterfaceMain* InterfaceMain;
