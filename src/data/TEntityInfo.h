// The mapping of a server entity class: its table, key, key generator,
// columns with their flags, lazy associations and blobs, and the field
// descriptor that reads its JSON. Each entity class declares it once in a
// static EntityInfo(); RegisterEntity makes it known by class name and by
// entity set (the class name without its leading "T").
//
// Declaring an entity class:
//
//   class Tsdis {
//       DRAVO_ENTITY(Tsdis)
//       DRAVO_PROPERTY(qint32, idsdis)
//       DRAVO_PROPERTY(std::optional<QString>, nomsdis)
//   };
//   const TEntityInfo& Tsdis::EntityInfo()
//   {
//       static const TEntityInfo Info = TEntityInfo::Make<Tsdis>("Tsdis", "sdis", {"idsdis"},
//           TIdGenerator::None, {Column("idsdis", &Tsdis::Fidsdis, 0, cfRequired),
//                                Column("nomsdis", &Tsdis::Fnomsdis, 45)});
//       return Info;
//   }
//
// A property <name> is the field F<name> with the accessors <name>() and
// Set<name>(v); an association <name> is a TProxy F<name> with Get<name>()
// (loads the target if needed) and Set<name>(target).
#pragma once
#include "TBlob.h"
#include "TClassDescriptor.h"
#include "TEntityProxy.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

enum TColumnFlag : int {
    cfNone = 0,
    cfRequired = 0x1,  // never null
    cfNoInsert = 0x2,  // left out of inserts
    cfNoUpdate = 0x4,  // left out of updates
    cfLazy = 0x8,      // loaded on first access
};

enum class TIdGenerator { None, IdentityOrSequence };

struct TColumnInfo {
    QString Name;
    int Length = 0;   // maximum characters of a text column; 0 otherwise
    int Flags = cfNone;
    bool Optional = false;   // a value that may be absent (null on the wire)
};

struct TJoinColumn {
    QString Name;
    int Flags = cfNone;
};

// A many-to-one association. Every association is lazy and cascades
// save-update, merge, refresh, evict and flush.
struct TAssociationInfo {
    QString Name;
    const TEntityInfo& (*Target)() = nullptr;
    bool Required = false;
    std::vector<TJoinColumn> JoinColumns;
    std::function<TProxyBase&(void*)> Proxy;
};

struct TBlobInfo {
    QString Name;
    int Flags = cfNone;
    std::function<TBlob&(void*)> Blob;
};

// One member of an entity declaration (made by Column, Association or Blob).
struct TEntityMember {
    TFieldDescriptor Field;
    std::optional<TColumnInfo> ColumnInfo;
    std::optional<TAssociationInfo> AssociationInfo;
    std::optional<TBlobInfo> BlobInfo;
};

class TEntityInfo {
public:
    template <class C>
    static TEntityInfo Make(const QString& AClassName, const QString& ATable, const QStringList& AKeys,
                            TIdGenerator AGenerator, std::vector<TEntityMember> AMembers,
                            const QString& AUniqueKey = QString())
    {
        TEntityInfo Info(AClassName, ATable, AKeys, AGenerator, AUniqueKey);
        std::vector<TFieldDescriptor> Fields;
        for (auto& m : AMembers) {
            Fields.push_back(m.Field);
            Info.AddMember(std::move(m));
        }
        Info.FDescriptor = TClassDescriptor::Make<C>(AClassName, std::move(Fields));
        return Info;
    }

    const QString& ClassName() const { return FClassName; }
    const QString& Table() const { return FTable; }
    // The entity set on the wire: the class name without its leading "T".
    QString EntitySet() const;
    // Key properties, in order (two for a composite key).
    const QStringList& Keys() const { return FKeys; }
    TIdGenerator Generator() const { return FGenerator; }
    // The column of the unique key, if any.
    const QString& UniqueKey() const { return FUniqueKey; }

    // Property names, in declaration order (columns, associations and blobs).
    const QStringList& Properties() const { return FProperties; }
    const std::vector<TColumnInfo>& Columns() const { return FColumns; }
    const std::vector<TAssociationInfo>& Associations() const { return FAssociations; }
    const std::vector<TBlobInfo>& Blobs() const { return FBlobs; }
    const TColumnInfo* FindColumn(const QString& AName) const;
    const TAssociationInfo* FindAssociation(const QString& AName) const;

    // The descriptor: one field "F<name>" per property, in declaration order.
    const TClassDescriptor& Descriptor() const { return FDescriptor; }

private:
    TEntityInfo(const QString& AClassName, const QString& ATable, const QStringList& AKeys, TIdGenerator AGenerator,
                const QString& AUniqueKey);
    void AddMember(TEntityMember AMember);

    QString FClassName;
    QString FTable;
    QStringList FKeys;
    TIdGenerator FGenerator;
    QString FUniqueKey;
    QStringList FProperties;
    std::vector<TColumnInfo> FColumns;
    std::vector<TAssociationInfo> FAssociations;
    std::vector<TBlobInfo> FBlobs;
    TClassDescriptor FDescriptor;
};

// A plain column: the field "F<name>" of the given member.
template <class C, class M>
TEntityMember Column(const QString& AName, M C::*AMember, int ALength = 0, int AFlags = cfNone)
{
    TEntityMember m;
    m.Field = Field(QLatin1Char('F') + AName, AMember);
    m.ColumnInfo = TColumnInfo{AName, ALength, AFlags, field_detail::is_optional<M>::value};
    return m;
}

// A lazy many-to-one association; by default its one join column bears its name.
template <class C, class T>
TEntityMember Association(const QString& AName, TProxy<T> C::*AMember, bool ARequired,
                          std::vector<TJoinColumn> AJoinColumns = {})
{
    TEntityMember m;
    m.Field = ProxyField(QLatin1Char('F') + AName, AMember);
    if (AJoinColumns.empty())
        AJoinColumns.push_back(TJoinColumn{AName, ARequired ? int(cfRequired) : int(cfNone)});
    m.AssociationInfo = TAssociationInfo{AName, &T::EntityInfo, ARequired, std::move(AJoinColumns),
                                         [AMember](void* o) -> TProxyBase& { return static_cast<C*>(o)->*AMember; }};
    return m;
}

// A blob column, loaded on first access.
template <class C>
TEntityMember Blob(const QString& AName, TBlob C::*AMember, int AFlags = cfLazy)
{
    TEntityMember m;
    m.Field = BlobField(QLatin1Char('F') + AName, AMember);
    m.BlobInfo = TBlobInfo{AName, AFlags, [AMember](void* o) -> TBlob& { return static_cast<C*>(o)->*AMember; }};
    return m;
}

// Registration of the entity classes (thread-safe; registering twice is harmless).
void RegisterEntity(const TEntityInfo& AInfo);
// A registered entity by class name ("Tsdis") or entity set ("sdis"), case
// ignored; nullptr when none.
const TEntityInfo* FindEntity(const QString& AName);
// Every registered entity, in registration order.
std::vector<const TEntityInfo*> RegisteredEntities();

// Declaration helpers for the entity classes.
#define DRAVO_ENTITY(Class)                                                             \
public:                                                                                 \
    static const TEntityInfo& EntityInfo();                                             \
    static const TClassDescriptor& ClassInfo() { return EntityInfo().Descriptor(); }

#define DRAVO_PROPERTY(Type, Name)                                                      \
public:                                                                                 \
    const Type& Name() const { return F##Name; }                                        \
    void Set##Name(const Type& AValue) { F##Name = AValue; }                            \
                                                                                        \
private:                                                                                \
    Type F##Name{};

#define DRAVO_ASSOCIATION(Type, Name)                                                   \
public:                                                                                 \
    Type* Get##Name() { return F##Name.Value(); }                                       \
    void Set##Name(std::unique_ptr<Type> AValue) { F##Name.SetValue(std::move(AValue)); } \
    Type* Name() { return Get##Name(); }                                                \
    TProxy<Type>& Name##Proxy() { return F##Name; }                                     \
    const TProxy<Type>& Name##Proxy() const { return F##Name; }                         \
                                                                                        \
private:                                                                                \
    TProxy<Type> F##Name;

#define DRAVO_BLOB(Name)                                                                \
public:                                                                                 \
    const QByteArray& Name() { return F##Name.Data(); }                                 \
    void Set##Name(const QByteArray& AValue) { F##Name.SetData(AValue); }               \
    TBlob& Name##Blob() { return F##Name; }                                             \
                                                                                        \
private:                                                                                \
    TBlob F##Name;
