// The wire forms of the application server's REST/JSON dialect.
//
//  - date-times: "yyyy-MM-ddThh:mm:ss.zzz" without a zone, the local clock
//    value; an invalid date-time travels as the zero date 1899-12-30T00:00:00.000;
//  - decimals with "." and as many digits as needed to read back the same double;
//  - query parameters percent-encoded (UTF-8) so that the server reads exactly
//    the caller's text;
//  - an association beyond the expansion depth: the member
//    "<name>@xdata.ref" holding the target's address relative to the base
//    address, "<set>(<key>)" (a text key in single quotes, '' for a quote,
//    percent-encoded where a URL path needs it);
//  - a blob left out of the answer: the member "<name>@xdata.proxy" with its
//    address relative to the base address.
#pragma once
#include "TEntityInfo.h"
#include "TEntityProxy.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace XDataWire {

QString DateTime(const QDateTime& AValue);
// Raises EConvertError naming AName for a NaN or an infinity.
QString Double(double AValue, const QString& AName);

// A query parameter's name or value: every byte but the unreserved ones
// (letters, digits, "-", ".", "_", "~") is percent-encoded.
QByteArray EncodeParameter(const QString& AText);

// The query text of an entity list ("$filter=...&$orderby=..."): "&" between
// options, "=" after an option name and the OData punctuation keep their
// meaning; blanks, "#", "%", "+", controls and every non-ASCII character are
// percent-encoded, and so are "&", "=" and ";" inside a quoted literal, so
// that the server reads exactly the caller's text.
QByteArray EncodeQueryText(const QString& AText);

// Reads one entity from its JSON object into AObject (made with AInfo's
// descriptor): the members through the support library's reader, then the
// references and blob addresses of every association at every depth, bound
// to ALoader for loading on first read.
void ReadEntity(const QJsonObject& AJson, void* AObject, const TEntityInfo& AInfo,
                const std::weak_ptr<IEntityLoader>& ALoader);

// Reads a plain described object (a record or a data class) from its JSON
// object through the support library's reader (arrays of arrays included,
// such as the outlines of a commune).
void ReadObject(const QJsonObject& AJson, void* AObject, const TClassDescriptor& AClass);

} // namespace XDataWire
