// The request manager's query: a database query bound to a manager and a
// request id, whose base text (RequeteDeBase) the manager prepares. Before
// every open and every execute it renders its SQL afresh from that base text:
//   1. conditional blocks: "ifdef name <first body> [elseif <second body>] endif"
//      keep the first body when the switch of that name is True, the second
//      (or nothing) otherwise;
//   2. special parameters "%#name" or "%#name(default)": the manager's
//      parameters, then the query's own, each replaced by its value, or by the
//      default written in the text when the value is empty;
//   3. internal parameters ("@#name=value;", "@$name") once more;
//   4. the header comment "/* <RequeteID>*/" and CR LF on top.
// With Explain set, the rendered text runs prefixed with "Explain ".
// A rendering whose inputs (request id, base text, switches, the query's and
// the manager's special parameters) are those of the previous one returns the
// previous text without rendering again; any change to an input renders anew.
//
// The two collections (special parameters and switches) are saved and loaded
// as one JSON object {"ParamSpeciaux": [...], "Defines": [...]}.
#pragma once
#include "TDbQuery.h"
#include "TDefinesInfos.h"
#include "TRqAutoDefines.h"
#include "TRqAutoParams.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TRqManager;

class TRqAuto : public TDbQuery {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TRqAuto*)>;

    explicit TRqAuto(QObject* AOwner = nullptr);
    // Calls OnDestroy, then leaves the manager's registry; swallows every
    // exception of its own steps.
    ~TRqAuto() override;

    TRqManager* RequeteManager() const;
    // Leaves the current manager, then declares the query to the new one
    // (which preprocesses it) and takes its connection when it has none.
    void SetRqManager(TRqManager* AValue);
    // The request id, stored in lower case.
    const QString& RequeteID() const { return FRequeteID; }
    // Nothing when AValue equals the stored id exactly; otherwise leaves the
    // manager, stores the lower-cased id and, when it is not empty, declares
    // the query again (which preprocesses it, also for the same id).
    void SetRequeteID(const QString& AValue);

    // The query's own special parameters.
    TRqAutoParams& ParametresSpeciaux() { return FParametresSpeciaux; }
    const TRqAutoParams& ParametresSpeciaux() const { return FParametresSpeciaux; }
    TRqAutoParams& GetParametresSpeciaux() { return FParametresSpeciaux; }
    // Lines "name=default" appended by every preprocessing.
    QStringList& ParametresSpeciauxDefaut() { return FParametresSpeciauxDefaut; }
    const QStringList& ParametresSpeciauxDefaut() const { return FParametresSpeciauxDefaut; }
    // The conditional switches.
    TRqAutoDefines& ParametresDefine() { return FParametresDefine; }
    const TRqAutoDefines& ParametresDefine() const { return FParametresDefine; }

    // An action: always reads false; setting true asks the manager to refresh
    // its provider and re-preprocess its queries (errors dropped).
    bool MettreAjour() const { return FMettreAjour; }
    void SetMettreAjour(bool AValue);
    // The preprocessed text every rendering starts from.
    const QString& RequeteDeBase() const { return FRequeteDeBase; }
    void SetRequeteDeBase(const QString& AValue) { FRequeteDeBase = AValue; }
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent AValue) { FOnDestroy = std::move(AValue); }
    const QString& RequeteDoc() const { return FRequeteDoc; }
    void SetRequeteDoc(const QString& AValue) { FRequeteDoc = AValue; }
    bool Explain() const { return FExplain; }
    void SetExplain(bool AValue) { FExplain = AValue; }
    const QString& Version() const { return FVersion; }
    // Ignores every value: the version is fixed.
    void SetVersion(const QString&) {}
    // The object name given by the text's "[OBJ" directive.
    const QString& OBJ() const { return FOBJ; }
    void SetOBJ(const QString& AValue) { FOBJ = AValue; }

    // Declares the query to its manager when it has an id and a manager (the
    // end of a construction that set both without declaring).
    void Loaded();
    // Renders into the SQL text as an open would, without opening.
    void PrepareSql();
    // Run when a special parameter or a switch changes value; the rendering
    // happens at the next open or execute, so nothing is done here.
    void ParamsModifies() {}

    // Rendering.
    void RemplaceParams(QString& AResult);
    QString RemplaceParams();
    // Keeps one body of every conditional block of ASql, by the switches.
    void RemplaceDefines(const QString& ASql, QString& AResult) const;
    // Resolves every block named DefineName with Valeur.
    static void RemplaceDefine(const QString& AText, const QString& DefineName, QString& AResult, bool Valeur);
    // Replaces every "%#name" (not followed by a digit or a letter a-z) by
    // Valeur, or by the default in parentheses after it when Valeur is empty
    // (the first default found then stands for the later ones). Inserted
    // values are never searched again.
    static void RemplaceParam(const QString& AText, const QString& AName, QString& AResult, QString Valeur);

    // Preprocessing steps run by the manager.
    // The conditional blocks of a text, in the order of their "ifdef".
    static std::unique_ptr<TDefinesInfos> ChercheDefines(const QString& AText);
    // Adapts the switches to the blocks of the text (values of names still
    // present stay; one switch per block name).
    void ChargementDefines(const QString& AText);
    // Collects the special parameters of the text and their defaults.
    void ChargementParametres(const QString& AText);

    // Developer tools.
    // Raises Exception naming every parameter that holds null.
    void TesteParametres() const;
    // Opens the query and puts on the clipboard the form description of edit
    // controls for its fields.
    void GenereChamps(bool AvecDataSource, bool ComposantLabel, bool FMX);
    // The lines GenereChamps puts on the clipboard (the query must be open or
    // openable).
    QStringList GenereChampsLignes(bool AvecDataSource, bool ComposantLabel, bool FMX);

    // The stored form of the two collections.
    QByteArray SaveCollections() const;
    // Replaces both collections; raises EConvertError on a text that is not
    // such a JSON object.
    void LoadCollections(const QByteArray& AJson);

protected:
    void DoBeforeOpen() override;
    void DoBeforeExecute() override;

private:
    friend class TRqManager;

    // Step 2 of the rendering: the entries "name=value|..." of the parameter
    // "ParametresSpeciaux" set the values of the query's own special parameters.
    void AppliqueParametresExecution();
    // Whether FRendu was made from the current inputs.
    bool RenduAJour(const TRqAutoParams* APartages) const;

    // The inputs of the last rendering and its result.
    struct TRendu {
        bool Valide = false;
        QString RequeteID;
        QString RequeteDeBase;
        std::vector<std::pair<QString, bool>> Defines;
        std::vector<std::pair<QString, QString>> Propres;
        std::vector<std::pair<QString, QString>> Partages;
        QString Resultat;
    };
    TRendu FRendu;

    QPointer<TRqManager> FRequeteManager;
    QString FRequeteID;
    TRqAutoParams FParametresSpeciaux;
    bool FMettreAjour = false;
    QString FRequeteDeBase;
    TNotifyEvent FOnDestroy;
    QStringList FParametresSpeciauxDefaut;
    QString FRequeteDoc;
    bool FExplain = false;
    TRqAutoDefines FParametresDefine;
    QString FVersion;
    QString FOBJ;
};
