// The parameter boxes of the named requests of the local cache: one class per
// SQL parameter, so that the type of a box says which parameter it fills.
// The caller makes a box with its value and hands it over (std::unique_ptr)
// to a TRqConversation method, which owns and frees it: a box serves once.
//
//   box class                      fills parameter
//   TPi_idconversation             I_IDCONVERSATION           (integer)
//   TPi_idsdis                     I_IDSDIS                   (integer)
//   TPi_idmasquedesaisie           I_IDMASQUEDESAISIE         (integer)
//   TPi_idconversation_messages    I_IDCONVERSATION_MESSAGES  (integer)
//   TPs_idchoix                    S_IDCHOIX                  (text)
//   TPs_idtable                    S_IDTABLE                  (text)
//   TPdt_dateheure                 DT_DATEHEURE               (date-time)
#pragma once
#include "TRqParamBoxes.h"

class TPi_idconversation : public TRqParamInteger {
public:
    using TRqParamInteger::TRqParamInteger;
};

class TPi_idsdis : public TRqParamInteger {
public:
    using TRqParamInteger::TRqParamInteger;
};

class TPi_idmasquedesaisie : public TRqParamInteger {
public:
    using TRqParamInteger::TRqParamInteger;
};

class TPi_idconversation_messages : public TRqParamInteger {
public:
    using TRqParamInteger::TRqParamInteger;
};

class TPs_idchoix : public TRqParamString {
public:
    using TRqParamString::TRqParamString;
};

class TPs_idtable : public TRqParamString {
public:
    using TRqParamString::TRqParamString;
};

class TPdt_dateheure : public TRqParamDateTime {
public:
    using TRqParamDateTime::TRqParamDateTime;
};
