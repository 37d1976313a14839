#include "RecordsLocaux.h"

const TClassDescriptor& Tsqlite_elementschoix::ClassInfo()
{
    using C = Tsqlite_elementschoix;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tsqlite_elementschoix"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idelementschoix),
        DRAVO_FIELD(C, idchoix),
        DRAVO_FIELD(C, libelle),
        DRAVO_FIELD(C, extra),
    });
    return d;
}

const TClassDescriptor& Tsqlite_champssaisie::ClassInfo()
{
    using C = Tsqlite_champssaisie;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tsqlite_champssaisie"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idchampssaisie),
        DRAVO_FIELD(C, idmasquedesaisie),
        DRAVO_FIELD(C, idtypesaisie),
        DRAVO_FIELD(C, nomduchamp),
        DRAVO_FIELD(C, max),
        DRAVO_FIELD(C, min),
        DRAVO_FIELD(C, unite),
        DRAVO_FIELD(C, libelle),
        DRAVO_FIELD(C, obligatoire),
        DRAVO_FIELD(C, active),
        DRAVO_FIELD(C, idchoix),
    });
    return d;
}

const TClassDescriptor& Tsqlite_masquedesaisie::ClassInfo()
{
    using C = Tsqlite_masquedesaisie;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tsqlite_masquedesaisie"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idmasquedesaisie),
        DRAVO_FIELD(C, nom),
        DRAVO_FIELD(C, identifiant),
    });
    return d;
}

#undef DRAVO_FIELD
