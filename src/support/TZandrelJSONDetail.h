// Inner parts of TZandrelJSON shared by its writer (TZandrelJSON.cpp) and its
// reader (TZandrelJSONRead.cpp). Not for other callers.
#pragma once

#include "TClassDescriptor.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZandrelJsonDetail {

// The date an empty date-time is written as, and read back from.
inline QDate ZeroDate() { return QDate(1899, 12, 30); }

// Appends the JSON string of s to AOut (pure ASCII, escaped as TZandrelJSON.h says).
void AppendJsonString(QByteArray& AOut, QStringView s);

// What reading and writing need of one class, worked out once from its field
// list: the member name of each field, and the field each member name goes to.
class TClassIndex {
public:
    explicit TClassIndex(const TClassDescriptor& AClass);

    // Whether this index was made from a class with these very field names.
    bool Describes(const TClassDescriptor& AClass) const;

    // The member name of field AIndex, and its JSON text followed by ":".
    const QString& Member(size_t AIndex) const { return FMembers[AIndex]; }
    const QByteArray& MemberText(size_t AIndex) const { return FMemberTexts[AIndex]; }

    // The field the member AKey goes to, or nullptr: first the field named
    // "F" + AKey, else the field named AKey, letters compared without regard
    // to case. AClass is the class this index was made from.
    const TFieldDescriptor* Find(const TClassDescriptor& AClass, const QString& AKey) const;
    // Same for a member name in UTF-8.
    const TFieldDescriptor* FindUtf8(const TClassDescriptor& AClass, std::string_view AKey) const;

private:
    struct TStringViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr qsizetype KMaxKey = 256;

    const TFieldDescriptor* FindLowerAscii(const TClassDescriptor& AClass, std::string_view ALower) const;

    std::vector<QString> FNames;
    std::vector<QString> FMembers;
    std::vector<QByteArray> FMemberTexts;
    bool FAsciiNames = true;
    std::unordered_map<std::string, int, TStringViewHash, std::equal_to<>> FByMember;
};

// The index of a class, made on its first use and kept for every thread.
std::shared_ptr<const TClassIndex> IndexOf(const TClassDescriptor& AClass);

} // namespace ZandrelJsonDetail
