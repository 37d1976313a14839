// The FTP access of the package server, as the base contract's
// ftppaquetsInfos returns it. Its values come from the server; none is built in.
#pragma once
#include "DataClassProperty.h"
#include "TClassDescriptor.h"

#include <QString>

class Tftpinfos {
public:
    DRAVO_FIELD_PROPERTY(qint32, Port)
    DRAVO_FIELD_PROPERTY(QString, Password)
    DRAVO_FIELD_PROPERTY(QString, Host)
    DRAVO_FIELD_PROPERTY(QString, User)

    static const TClassDescriptor& ClassInfo();
};
