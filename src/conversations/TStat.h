// The counters of one conversation, kept by the conversations screen in
// ListeStat (guarded by ProtectionRefresh). The count shown for a
// conversation everywhere is nonlus plus Acharger.
#pragma once

class TStat {
public:
    explicit TStat(int AIdConversation) : FIdConversation(AIdConversation) {}

    // Messages of the conversation in the local cache.
    int nbMessagesInternes() const { return FnbMessagesInternes; }
    void SetnbMessagesInternes(int AValue) { FnbMessagesInternes = AValue; }
    // Of those, the messages still unread.
    int nonlus() const { return Fnonlus; }
    void Setnonlus(int AValue) { Fnonlus = AValue; }
    // Messages of the conversation on the server at the last poll.
    int NbMessagesDistants() const { return FNbMessagesDistants; }
    void SetNbMessagesDistants(int AValue) { FNbMessagesDistants = AValue; }
    // Messages to load: server count minus local count, as last computed.
    int Acharger() const { return FAcharger; }
    void SetAcharger(int AValue) { FAcharger = AValue; }
    // The conversation needs a message load.
    bool Maj() const { return FMaj; }
    void SetMaj(bool AValue) { FMaj = AValue; }
    int IdConversation() const { return FIdConversation; }
    int Nouvelles() const { return FNouvelles; }
    void SetNouvelles(int AValue) { FNouvelles = AValue; }

private:
    int FnbMessagesInternes = 0;
    int Fnonlus = 0;
    int FNbMessagesDistants = 0;
    int FAcharger = 0;
    bool FMaj = false;
    int FIdConversation = 0;
    int FNouvelles = 0;
};
