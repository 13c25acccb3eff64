# Corrects the Turtle files JUCE 7.0.5 writes into the LV2 bundle, so that they
# follow the LV2 schemas (lv2_validate): run after every link of the LV2 target,
# right after JUCE's own helper has written them.
#
#   cmake -DBUNDLE=<bundle folder> [-DLICENSE=<licence URI>] -P FixLv2Turtle.cmake
#
# Each edit is a no-op when its pattern is absent, so the script can run twice.
if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "FixLv2Turtle: no bundle folder ${BUNDLE}")
endif()

# Removes `item ,` from the object list of `predicate` in `text` (a middle item).
function(remove_list_item text_var predicate item)
    set(text "${${text_var}}")
    string(FIND "${text}" "${predicate}\n" start)
    if(start EQUAL -1)
        return()
    endif()
    string(SUBSTRING "${text}" ${start} -1 tail)
    string(FIND "${tail}" ";" end)
    string(SUBSTRING "${tail}" 0 ${end} list)
    string(REPLACE "\t\t${item} ,\n" "" edited "${list}")
    string(REPLACE "${list}" "${edited}" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# dsp.ttl ----------------------------------------------------------------------
file(READ "${BUNDLE}/dsp.ttl" dsp)

# Parameters are atom:Float properties; JUCE writes whole-number bounds, defaults and
# scale point values as integer literals (xsd:integer).
string(REGEX REPLACE "\n\tlv2:(default|minimum|maximum) (-?[0-9]+)([ \t]+[;.])" "\n\tlv2:\\1 \\2.0\\3" dsp "${dsp}")
string(REGEX REPLACE "\n\t\trdf:value (-?[0-9]+) ;" "\n\t\trdf:value \\1.0 ;" dsp "${dsp}")

# lv2:portProperty belongs to ports; the parameters' scale points stay.
string(REGEX REPLACE "\n\tlv2:portProperty [^;\n]*;" "" dsp "${dsp}")

# doap:maintainer, doap:release and doap:license describe a doap:Project.
string(REPLACE "\n\ta lv2:Plugin ;\n" "\n\ta lv2:Plugin , doap:Project ;\n" dsp "${dsp}")
if(LICENSE AND NOT dsp MATCHES "doap:license")
    string(REGEX REPLACE "(\n\tdoap:name \"[^\"]*\" ;\n)" "\\1\tdoap:license <${LICENSE}> ;\n" dsp "${dsp}")
endif()
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# ui.ttl -----------------------------------------------------------------------
# ui:noUserResize is a feature, opts:interface extension data; JUCE lists each under
# the other's predicate as well.
file(READ "${BUNDLE}/ui.ttl" ui)
remove_list_item(ui "\tlv2:extensionData" "ui:noUserResize")
remove_list_item(ui "\tlv2:optionalFeature" "opts:interface")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

# manifest.ttl -----------------------------------------------------------------
# The preset stores the program under a property of the plug-in that nothing declares.
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX MATCH "<[^>]+:Program>" program "${manifest}")
if(program AND NOT manifest MATCHES "rdf-syntax-ns#Property")
    string(APPEND manifest
        "${program}\n"
        "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        "\trdfs:label \"program\" ;\n"
        "\trdfs:comment \"The index of the plug-in's program that a preset restores.\" ;\n"
        "\trdfs:range xsd:int .\n")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
