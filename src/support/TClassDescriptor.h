// Run-time field lists for the program's own data classes.
//
// C++ has no reflection, so every class that is written to or read from JSON,
// a dataset row or the log declares its fields once, in order, as a
// TClassDescriptor returned by a static ClassInfo():
//
//   class TExemple {
//   public:
//       QString Fmt;
//       double Flat = 0;
//       QDateTime FDateHeure;
//       static const TClassDescriptor& ClassInfo();
//   };
//   const TClassDescriptor& TExemple::ClassInfo()
//   {
//       static const TClassDescriptor d = TClassDescriptor::Make<TExemple>("TExemple", {
//           Field("Fmt", &TExemple::Fmt),
//           Field("Flat", &TExemple::Flat),
//           Field("FDateHeure", &TExemple::FDateHeure),
//       });
//       return d;
//   }
//
// Supported member types: int, qint64 (and other integers), double, bool,
// QString, QDateTime, enumerations (with their names), std::optional of a
// scalar (empty = null), std::unique_ptr<T> of a described class (null
// object), std::vector of scalars, std::vector<T> and std::vector<std::unique_ptr<T>>
// of described classes, and arrays of arrays: std::vector of a std::vector (or
// of a class derived from one) of any of these element types. Fields computed
// from accessors use FieldAccessor.
#pragma once

#include "Exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

enum class TFieldKind { Integer, Int64, Float, Boolean, Enumeration, Text, DateTime, Object, Array };

class TClassDescriptor;

struct TFieldDescriptor {
    QString Name;                  // declared name, e.g. "FDateHeure" or "idappareils"
    TFieldKind Kind = TFieldKind::Integer;
    bool Nullable = false;         // optional scalar: Get gives an invalid QVariant when empty
    QStringList EnumNames;         // Enumeration: names by ordinal
    // Object, or Array of objects: the element class.
    const TClassDescriptor* (*ElementClass)() = nullptr;
    // Array: kind of its elements (Object for described classes).
    TFieldKind ElementKind = TFieldKind::Integer;

    // Scalars (Enumeration as its ordinal, DateTime as QDateTime). An invalid
    // QVariant passed to Set empties an optional or resets a plain field.
    std::function<QVariant(const void*)> Get;
    std::function<void(void*, const QVariant&)> Set;

    // Object fields.
    std::function<const void*(const void*)> GetObject;   // nullptr for a null object
    std::function<void*(void*)> MakeObject;              // replaces the child by a new one and returns it
    std::function<void(void*)> ClearObject;              // sets the child to null

    // Array fields.
    std::function<int(const void*)> Count;
    std::function<QVariant(const void*, int)> GetItem;            // scalar element
    std::function<const void*(const void*, int)> GetItemObject;   // object element
    std::function<void(void*)> ClearArray;
    std::function<void(void*, const QVariant&)> AppendItem;       // scalar element
    std::function<void*(void*)> AppendItemObject;                 // new object element, returned

    // Array of arrays (ElementKind Array): the element array described as an
    // array field whose object is the element container itself, the one that
    // GetItemObject gives and AppendItemObject appends (empty) and returns.
    // GetItem gives an invalid QVariant for such elements.
    std::shared_ptr<const TFieldDescriptor> ItemArray;

    bool IsScalar() const { return Kind != TFieldKind::Object && Kind != TFieldKind::Array; }
};

class TClassDescriptor {
public:
    QString ClassName;
    std::vector<TFieldDescriptor> Fields;
    // Makes a new instance with default values (owned by the caller, freed with Destroy).
    std::function<void*()> Create;
    std::function<void(void*)> Destroy;

    // The field with this declared name, or nullptr.
    const TFieldDescriptor* FindField(const QString& AName, Qt::CaseSensitivity Cs = Qt::CaseInsensitive) const
    {
        for (const auto& f : Fields)
            if (f.Name.compare(AName, Cs) == 0)
                return &f;
        return nullptr;
    }

    template <class C>
    static TClassDescriptor Make(const QString& AClassName, std::vector<TFieldDescriptor> AFields)
    {
        TClassDescriptor d;
        d.ClassName = AClassName;
        d.Fields = std::move(AFields);
        d.Create = [] { return static_cast<void*>(new C()); };
        d.Destroy = [](void* p) { delete static_cast<C*>(p); };
        return d;
    }
};

// Enumeration names: specialise for each enumeration used in a described class.
template <class E>
struct TEnumNames {
    static QStringList Names() { return {}; }
};

namespace field_detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type { using type = T; };
template <class T> struct is_unique_ptr : std::false_type {};
template <class T> struct is_unique_ptr<std::unique_ptr<T>> : std::true_type { using type = T; };
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type { using type = T; };

template <class T>
concept Described = requires { { T::ClassInfo() } -> std::same_as<const TClassDescriptor&>; };

template <class T>
constexpr TFieldKind ScalarKind()
{
    if constexpr (std::is_same_v<T, bool>) return TFieldKind::Boolean;
    else if constexpr (std::is_enum_v<T>) return TFieldKind::Enumeration;
    else if constexpr (std::is_integral_v<T> && sizeof(T) > 4) return TFieldKind::Int64;
    else if constexpr (std::is_integral_v<T>) return TFieldKind::Integer;
    else if constexpr (std::is_floating_point_v<T>) return TFieldKind::Float;
    else if constexpr (std::is_same_v<T, QString>) return TFieldKind::Text;
    else if constexpr (std::is_same_v<T, QDateTime>) return TFieldKind::DateTime;
    else static_assert(sizeof(T) == 0, "unsupported scalar field type");
}

template <class T>
QVariant ToVariant(const T& v)
{
    if constexpr (std::is_enum_v<T>) return QVariant(static_cast<int>(v));
    else return QVariant::fromValue(v);
}

template <class T>
T FromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return T{};
    if constexpr (std::is_same_v<T, bool>) return v.toBool();
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(v.toInt());
    else if constexpr (std::is_integral_v<T> && sizeof(T) > 4) return static_cast<T>(v.toLongLong());
    else if constexpr (std::is_integral_v<T>) return static_cast<T>(v.toLongLong());
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(v.toDouble());
    else if constexpr (std::is_same_v<T, QString>) return v.toString();
    else if constexpr (std::is_same_v<T, QDateTime>) return v.toDateTime();
}

template <class T>
void SetScalarKind(TFieldDescriptor& f)
{
    f.Kind = ScalarKind<T>();
    if constexpr (std::is_enum_v<T>) f.EnumNames = TEnumNames<T>::Names();
}

// A std::vector or a class derived from one: an array element that is itself an array.
template <class T>
concept VectorLike = requires {
    typename T::value_type;
    typename T::allocator_type;
} && std::is_base_of_v<std::vector<typename T::value_type, typename T::allocator_type>, T>;

template <VectorLike V>
TFieldDescriptor ContainerArray(const QString& AName);

// Makes f, an array field whose containers AOuter gives (from the owning
// object), an array of arrays of type V.
template <VectorLike V, class Outer, class Access>
void SetArrayOfArrays(TFieldDescriptor& f, Access AOuter)
{
    f.ElementKind = TFieldKind::Array;
    f.ItemArray = std::make_shared<const TFieldDescriptor>(ContainerArray<V>(f.Name));
    f.GetItem = [](const void*, int) { return QVariant(); };
    f.GetItemObject = [AOuter](const void* o, int i) -> const void* {
        return &AOuter(const_cast<void*>(o))->at(size_t(i));
    };
    f.AppendItemObject = [AOuter](void* o) -> void* {
        Outer& m = *AOuter(o);
        m.emplace_back();
        return &m.back();
    };
}

// An array field whose object is the container V itself.
template <VectorLike V>
TFieldDescriptor ContainerArray(const QString& AName)
{
    using E = typename V::value_type;
    TFieldDescriptor f;
    f.Name = AName;
    f.Kind = TFieldKind::Array;
    f.Count = [](const void* o) { return int(static_cast<const V*>(o)->size()); };
    f.ClearArray = [](void* o) { static_cast<V*>(o)->clear(); };
    if constexpr (VectorLike<E>) {
        SetArrayOfArrays<E, V>(f, [](void* o) { return static_cast<V*>(o); });
    } else if constexpr (is_unique_ptr<E>::value) {
        using T = typename is_unique_ptr<E>::type;
        static_assert(Described<T>, "array elements need a described class");
        f.ElementKind = TFieldKind::Object;
        f.ElementClass = [] { return &T::ClassInfo(); };
        f.GetItemObject = [](const void* o, int i) -> const void* { return static_cast<const V*>(o)->at(size_t(i)).get(); };
        f.AppendItemObject = [](void* o) -> void* {
            auto& m = *static_cast<V*>(o);
            m.push_back(std::make_unique<T>());
            return m.back().get();
        };
    } else if constexpr (Described<E>) {
        f.ElementKind = TFieldKind::Object;
        f.ElementClass = [] { return &E::ClassInfo(); };
        f.GetItemObject = [](const void* o, int i) -> const void* { return &static_cast<const V*>(o)->at(size_t(i)); };
        f.AppendItemObject = [](void* o) -> void* {
            auto& m = *static_cast<V*>(o);
            m.emplace_back();
            return &m.back();
        };
    } else {
        f.ElementKind = ScalarKind<E>();
        if constexpr (std::is_enum_v<E>) f.EnumNames = TEnumNames<E>::Names();
        f.GetItem = [](const void* o, int i) { return ToVariant<E>(static_cast<const V*>(o)->at(size_t(i))); };
        f.AppendItem = [](void* o, const QVariant& v) { static_cast<V*>(o)->push_back(FromVariant<E>(v)); };
    }
    return f;
}

} // namespace field_detail

// A field read and written through a member pointer.
template <class C, class M>
TFieldDescriptor Field(const QString& AName, M C::*AMember)
{
    using namespace field_detail;
    TFieldDescriptor f;
    f.Name = AName;
    if constexpr (is_optional<M>::value) {
        using T = typename is_optional<M>::type;
        SetScalarKind<T>(f);
        f.Nullable = true;
        f.Get = [AMember](const void* o) -> QVariant {
            const auto& v = static_cast<const C*>(o)->*AMember;
            return v ? ToVariant<T>(*v) : QVariant();
        };
        f.Set = [AMember](void* o, const QVariant& v) {
            auto& m = static_cast<C*>(o)->*AMember;
            if (!v.isValid() || v.isNull()) m.reset();
            else m = FromVariant<T>(v);
        };
    } else if constexpr (is_unique_ptr<M>::value) {
        using T = typename is_unique_ptr<M>::type;
        static_assert(Described<T>, "object fields need a described class");
        f.Kind = TFieldKind::Object;
        f.ElementClass = [] { return &T::ClassInfo(); };
        f.GetObject = [AMember](const void* o) -> const void* { return (static_cast<const C*>(o)->*AMember).get(); };
        f.MakeObject = [AMember](void* o) -> void* {
            auto& m = static_cast<C*>(o)->*AMember;
            m = std::make_unique<T>();
            return m.get();
        };
        f.ClearObject = [AMember](void* o) { (static_cast<C*>(o)->*AMember).reset(); };
    } else if constexpr (is_vector<M>::value) {
        using E = typename is_vector<M>::type;
        f.Kind = TFieldKind::Array;
        f.Count = [AMember](const void* o) { return int((static_cast<const C*>(o)->*AMember).size()); };
        f.ClearArray = [AMember](void* o) { (static_cast<C*>(o)->*AMember).clear(); };
        if constexpr (VectorLike<E>) {
            // An array of arrays, even when the element class is also described.
            SetArrayOfArrays<E, M>(f, [AMember](void* o) { return &(static_cast<C*>(o)->*AMember); });
        } else if constexpr (is_unique_ptr<E>::value) {
            using T = typename is_unique_ptr<E>::type;
            static_assert(Described<T>, "array elements need a described class");
            f.ElementKind = TFieldKind::Object;
            f.ElementClass = [] { return &T::ClassInfo(); };
            f.GetItemObject = [AMember](const void* o, int i) -> const void* {
                return (static_cast<const C*>(o)->*AMember).at(size_t(i)).get();
            };
            f.AppendItemObject = [AMember](void* o) -> void* {
                auto& m = static_cast<C*>(o)->*AMember;
                m.push_back(std::make_unique<T>());
                return m.back().get();
            };
        } else if constexpr (Described<E>) {
            f.ElementKind = TFieldKind::Object;
            f.ElementClass = [] { return &E::ClassInfo(); };
            f.GetItemObject = [AMember](const void* o, int i) -> const void* {
                return &(static_cast<const C*>(o)->*AMember).at(size_t(i));
            };
            f.AppendItemObject = [AMember](void* o) -> void* {
                auto& m = static_cast<C*>(o)->*AMember;
                m.emplace_back();
                return &m.back();
            };
        } else {
            f.ElementKind = ScalarKind<E>();
            if constexpr (std::is_enum_v<E>) f.EnumNames = TEnumNames<E>::Names();
            f.GetItem = [AMember](const void* o, int i) {
                return ToVariant<E>((static_cast<const C*>(o)->*AMember).at(size_t(i)));
            };
            f.AppendItem = [AMember](void* o, const QVariant& v) {
                (static_cast<C*>(o)->*AMember).push_back(FromVariant<E>(v));
            };
        }
    } else {
        SetScalarKind<M>(f);
        f.Get = [AMember](const void* o) { return ToVariant<M>(static_cast<const C*>(o)->*AMember); };
        f.Set = [AMember](void* o, const QVariant& v) { static_cast<C*>(o)->*AMember = FromVariant<M>(v); };
    }
    return f;
}

// A scalar field computed through accessors (a property with a getter and a setter).
template <class C, class T>
TFieldDescriptor FieldAccessor(const QString& AName, std::function<T(const C&)> AGet,
                               std::function<void(C&, const T&)> ASet)
{
    using namespace field_detail;
    TFieldDescriptor f;
    f.Name = AName;
    SetScalarKind<T>(f);
    f.Get = [AGet](const void* o) { return ToVariant<T>(AGet(*static_cast<const C*>(o))); };
    f.Set = [ASet](void* o, const QVariant& v) {
        if (ASet) ASet(*static_cast<C*>(o), FromVariant<T>(v));
    };
    return f;
}

// A field declared under the member's own name: one spelling for the JSON
// member, the table column and the C++ member.
#define DRAVO_FIELD(Class, Member) Field(QStringLiteral(#Member), &Class::Member)
