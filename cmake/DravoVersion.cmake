# Version information embedded in executables.
#
# dravo_embed_version(<target>
#     [VERSION a.b.c.d]             fixed file version (default: the project's)
#     [NO_FIXED_INFO]               leave out the fixed information
#     [NO_TRANSLATION]              leave out the translation, and so the strings
#     [FILE_FLAGS n] [FILE_OS n] [FILE_TYPE n] [FILE_SUBTYPE n]
#                                   Windows-style codes (default 0, 0, 1, 0)
#     [LANGUAGE_ID hhhh] [CHARSET_ID hhhh]
#                                   translation ids in hex (default 040c, 04e4)
#     [COMPANY_NAME s] [FILE_DESCRIPTION s] [FILE_VERSION s] [INTERNAL_NAME s]
#     [LEGAL_COPYRIGHT s] [LEGAL_TRADEMARKS s] [ORIGINAL_FILENAME s]
#     [PRODUCT_NAME s] [PRODUCT_VERSION s] [COMMENTS s])
#
# Generates a source file holding the version block in the ELF section
# ".dravo_version" and adds it to the target's own sources, so the linker keeps
# it. The block's layout is described in src/support/TVersion.h, which reads it.

# Escapes a value for the block: backslash as "\\", line break as "\n".
function(_dravo_version_escape out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\r\n" "\n" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(dravo_embed_version target)
  set(_strings COMPANY_NAME FILE_DESCRIPTION FILE_VERSION INTERNAL_NAME LEGAL_COPYRIGHT
               LEGAL_TRADEMARKS ORIGINAL_FILENAME PRODUCT_NAME PRODUCT_VERSION COMMENTS)
  cmake_parse_arguments(ARG "NO_FIXED_INFO;NO_TRANSLATION"
    "VERSION;FILE_FLAGS;FILE_OS;FILE_TYPE;FILE_SUBTYPE;LANGUAGE_ID;CHARSET_ID;${_strings}" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dravo_embed_version(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  # Four numbers, missing ones as 0.
  if(NOT DEFINED ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT ARG_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "dravo_embed_version(${target}): VERSION \"${ARG_VERSION}\" is not a.b.c.d")
  endif()
  string(REPLACE "." ";" _parts "${ARG_VERSION}")
  list(LENGTH _parts _count)
  while(_count LESS 4)
    list(APPEND _parts 0)
    math(EXPR _count "${_count} + 1")
  endwhile()
  foreach(_p IN LISTS _parts)
    if(_p GREATER 65535)
      message(FATAL_ERROR "dravo_embed_version(${target}): VERSION part ${_p} is above 65535")
    endif()
  endforeach()
  list(JOIN _parts "." _version)

  set(_defaults_COMPANY_NAME "SDIS")
  set(_defaults_FILE_DESCRIPTION "Conversations DRAVO")
  set(_defaults_FILE_VERSION "${_version}")
  set(_defaults_INTERNAL_NAME "${target}")
  set(_defaults_LEGAL_COPYRIGHT "")
  set(_defaults_LEGAL_TRADEMARKS "")
  set(_defaults_ORIGINAL_FILENAME "${target}")
  set(_defaults_PRODUCT_NAME "Conversations DRAVO")
  set(_defaults_PRODUCT_VERSION "${_version}")
  set(_defaults_COMMENTS "")
  foreach(_k FILE_FLAGS FILE_OS FILE_SUBTYPE)
    if(NOT DEFINED ARG_${_k})
      set(ARG_${_k} 0)
    endif()
  endforeach()
  if(NOT DEFINED ARG_FILE_TYPE)
    set(ARG_FILE_TYPE 1)
  endif()
  if(NOT DEFINED ARG_LANGUAGE_ID)
    set(ARG_LANGUAGE_ID 040c)
  endif()
  if(NOT DEFINED ARG_CHARSET_ID)
    set(ARG_CHARSET_ID 04e4)
  endif()
  foreach(_k LANGUAGE_ID CHARSET_ID)
    if(NOT ARG_${_k} MATCHES "^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
      message(FATAL_ERROR "dravo_embed_version(${target}): ${_k} \"${ARG_${_k}}\" is not four hex digits")
    endif()
  endforeach()

  set(_block "DRAVO-VERSION-1\n")
  if(NOT ARG_NO_FIXED_INFO)
    foreach(_k FILE_FLAGS FILE_OS FILE_TYPE FILE_SUBTYPE)
      if(NOT ARG_${_k} MATCHES "^(0[xX][0-9A-Fa-f]+|[0-9]+)$")
        message(FATAL_ERROR "dravo_embed_version(${target}): ${_k} \"${ARG_${_k}}\" is not a number")
      endif()
    endforeach()
    string(APPEND _block "FixedFileVersion=${_version}\n" "FileFlags=${ARG_FILE_FLAGS}\n"
           "FileOS=${ARG_FILE_OS}\n" "FileType=${ARG_FILE_TYPE}\n" "FileSubtype=${ARG_FILE_SUBTYPE}\n")
  endif()
  if(NOT ARG_NO_TRANSLATION)
    string(APPEND _block "Translation=${ARG_LANGUAGE_ID}${ARG_CHARSET_ID}\n")
    set(_keys_COMPANY_NAME CompanyName)
    set(_keys_FILE_DESCRIPTION FileDescription)
    set(_keys_FILE_VERSION FileVersion)
    set(_keys_INTERNAL_NAME InternalName)
    set(_keys_LEGAL_COPYRIGHT LegalCopyright)
    set(_keys_LEGAL_TRADEMARKS LegalTradeMarks)
    set(_keys_ORIGINAL_FILENAME OriginalFileName)
    set(_keys_PRODUCT_NAME ProductName)
    set(_keys_PRODUCT_VERSION ProductVersion)
    set(_keys_COMMENTS Comments)
    foreach(_k IN LISTS _strings)
      if(DEFINED ARG_${_k})
        set(_value "${ARG_${_k}}")
      else()
        set(_value "${_defaults_${_k}}")
      endif()
      _dravo_version_escape(_value "${_value}")
      string(APPEND _block "${_keys_${_k}}=${_value}\n")
    endforeach()
  endif()

  # Written as bytes so that no value needs C escaping; the NUL ends the block.
  string(HEX "${_block}" _hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REPLACE "0x0a," "0x0a,\n    " _bytes "${_bytes}")
  set(_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_dravo_version.cpp")
  string(REPLACE "*/" "* /" _readable "${_block}")
  set(_content "// Generated by dravo_embed_version: version information of ${target}.
// The bytes are this text followed by a NUL:
/*
${_readable}*/
[[gnu::section(\".dravo_version\"), gnu::used]] static const unsigned char DravoVersionBlock[] = {
    ${_bytes}0x00};
")
  # Rewritten only when it changes, so a new configure does not rebuild.
  set(_old "")
  if(EXISTS "${_source}")
    file(READ "${_source}" _old)
  endif()
  if(NOT _old STREQUAL _content)
    file(WRITE "${_source}" "${_content}")
  endif()
  set_source_files_properties("${_source}" PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON GENERATED ON)
  target_sources(${target} PRIVATE "${_source}")
endfunction()
