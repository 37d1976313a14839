#include "TClassDescriptor.h"
#include <gtest/gtest.h>

namespace {
enum class TCouleur { cRouge, cVert };
}
template <> struct TEnumNames<TCouleur> {
    static QStringList Names() { return {"cRouge", "cVert"}; }
};

namespace {
class TEnfant {
public:
    int Fn = 0;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TEnfant>("TEnfant", {Field("Fn", &TEnfant::Fn)});
        return d;
    }
};

class TParent {
public:
    QString Fnom;
    std::optional<double> Fval;
    TCouleur Fcouleur = TCouleur::cRouge;
    std::unique_ptr<TEnfant> Fenfant;
    std::vector<TEnfant> Fenfants;
    std::vector<QString> Fmots;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TParent>("TParent", {
            Field("Fnom", &TParent::Fnom), Field("Fval", &TParent::Fval), Field("Fcouleur", &TParent::Fcouleur),
            Field("Fenfant", &TParent::Fenfant), Field("Fenfants", &TParent::Fenfants), Field("Fmots", &TParent::Fmots)});
        return d;
    }
};
// A described class that is also a vector: as an array element it is an array.
class TLigne : public std::vector<QString> {
public:
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TLigne>("TLigne", {});
        return d;
    }
};

class TTableaux {
public:
    std::vector<std::vector<double>> Fpoints;
    std::vector<TLigne> Flignes;
    std::vector<std::vector<std::vector<int>>> Fcubes;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TTableaux>("TTableaux", {
            Field("Fpoints", &TTableaux::Fpoints), Field("Flignes", &TTableaux::Flignes),
            Field("Fcubes", &TTableaux::Fcubes)});
        return d;
    }
};
} // namespace

TEST(TClassDescriptor, ArraysOfArraysDescribeTheirElementArray)
{
    TTableaux t;
    const auto& d = TTableaux::ClassInfo();
    const auto* points = d.FindField("Fpoints");
    ASSERT_EQ(points->ElementKind, TFieldKind::Array);
    ASSERT_TRUE(points->ItemArray);
    EXPECT_EQ(points->ItemArray->Kind, TFieldKind::Array);
    EXPECT_EQ(points->ItemArray->ElementKind, TFieldKind::Float);
    void* row = points->AppendItemObject(&t);
    points->ItemArray->AppendItem(row, 44.5);
    points->ItemArray->AppendItem(row, 4.25);
    EXPECT_EQ(t.Fpoints, (std::vector<std::vector<double>>{{44.5, 4.25}}));
    EXPECT_EQ(points->Count(&t), 1);
    EXPECT_EQ(points->ItemArray->Count(points->GetItemObject(&t, 0)), 2);
    EXPECT_EQ(points->ItemArray->GetItem(points->GetItemObject(&t, 0), 1).toDouble(), 4.25);
    EXPECT_FALSE(points->GetItem(&t, 0).isValid());

    const auto* lignes = d.FindField("Flignes");
    ASSERT_EQ(lignes->ElementKind, TFieldKind::Array);
    EXPECT_EQ(lignes->ItemArray->ElementKind, TFieldKind::Text);
    lignes->ItemArray->AppendItem(lignes->AppendItemObject(&t), QStringLiteral("a"));
    ASSERT_EQ(t.Flignes.size(), 1u);
    EXPECT_EQ(t.Flignes[0], std::vector<QString>{QStringLiteral("a")});

    const auto* cubes = d.FindField("Fcubes");
    ASSERT_EQ(cubes->ItemArray->ElementKind, TFieldKind::Array);
    const auto& inner = *cubes->ItemArray->ItemArray;
    EXPECT_EQ(inner.ElementKind, TFieldKind::Integer);
    inner.AppendItem(cubes->ItemArray->AppendItemObject(cubes->AppendItemObject(&t)), 7);
    EXPECT_EQ(t.Fcubes, (std::vector<std::vector<std::vector<int>>>{{{7}}}));
    cubes->ClearArray(&t);
    EXPECT_TRUE(t.Fcubes.empty());
}

TEST(TClassDescriptor, ReadsAndWritesEveryKindThroughOneDeclaration)
{
    const auto& d = TParent::ClassInfo();
    ASSERT_EQ(d.Fields.size(), 6u);
    std::unique_ptr<void, std::function<void(void*)>> obj(d.Create(), d.Destroy);
    auto* p = static_cast<TParent*>(obj.get());

    d.FindField("FNOM")->Set(p, QStringLiteral("abc"));
    EXPECT_EQ(p->Fnom, "abc");
    EXPECT_FALSE(d.FindField("Fval")->Get(p).isValid());
    d.FindField("Fval")->Set(p, 2.5);
    EXPECT_EQ(p->Fval, 2.5);
    d.FindField("Fval")->Set(p, QVariant());
    EXPECT_FALSE(p->Fval.has_value());

    const auto* e = d.FindField("Fcouleur");
    EXPECT_EQ(e->Kind, TFieldKind::Enumeration);
    EXPECT_EQ(e->EnumNames, QStringList({"cRouge", "cVert"}));
    e->Set(p, 1);
    EXPECT_EQ(p->Fcouleur, TCouleur::cVert);

    const auto* o = d.FindField("Fenfant");
    EXPECT_EQ(o->GetObject(p), nullptr);
    auto* child = static_cast<TEnfant*>(o->MakeObject(p));
    child->Fn = 7;
    EXPECT_EQ(o->ElementClass()->Fields[0].Get(o->GetObject(p)).toInt(), 7);

    const auto* a = d.FindField("Fenfants");
    static_cast<TEnfant*>(a->AppendItemObject(p))->Fn = 3;
    EXPECT_EQ(a->Count(p), 1);
    EXPECT_EQ(static_cast<const TEnfant*>(a->GetItemObject(p, 0))->Fn, 3);

    const auto* m = d.FindField("Fmots");
    EXPECT_EQ(m->ElementKind, TFieldKind::Text);
    m->AppendItem(p, QStringLiteral("x"));
    EXPECT_EQ(m->GetItem(p, 0).toString(), "x");
}
