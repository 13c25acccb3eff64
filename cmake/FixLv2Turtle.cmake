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

# Removes from `text` the first block that runs from `first` to `last` (both included)
# and gives it back in `block_var` (empty when there is none).
function(cut_block text_var first last block_var)
    set(text "${${text_var}}")
    set(${block_var} "" PARENT_SCOPE)
    string(FIND "${text}" "${first}" start)
    if(start EQUAL -1)
        return()
    endif()
    string(SUBSTRING "${text}" ${start} -1 tail)
    string(FIND "${tail}" "${last}" end)
    if(end EQUAL -1)
        return()
    endif()
    string(LENGTH "${last}" last_length)
    math(EXPR block_length "${end} + ${last_length}")
    string(SUBSTRING "${tail}" 0 ${block_length} block)
    string(REPLACE "${block}" "" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
    set(${block_var} "${block}" PARENT_SCOPE)
endfunction()

# dsp.ttl ----------------------------------------------------------------------
file(READ "${BUNDLE}/dsp.ttl" dsp)

# Parameters are atom:Float properties; JUCE writes whole-number bounds, defaults and
# scale point values as integer literals (xsd:integer).
string(REGEX REPLACE "\n\tlv2:(default|minimum|maximum) (-?[0-9]+)([ \t]+[;.])" "\n\tlv2:\\1 \\2.0\\3" dsp "${dsp}")
string(REGEX REPLACE "\n\t\trdf:value (-?[0-9]+) ;" "\n\t\trdf:value \\1.0 ;" dsp "${dsp}")

# lv2:portProperty belongs to ports; the parameters' scale points stay.
string(REGEX REPLACE "\n\tlv2:portProperty [^;\n]*;" "" dsp "${dsp}")

# The plug-in's class: hosts file it by its most specific type, and a vocoder works on
# the input's spectral envelope. doap:maintainer, doap:release and doap:license describe
# a doap:Project, so they move to a project node of their own that the plug-in names
# with lv2:project (where lilv looks for the author); typing the plug-in itself a
# doap:Project made lilv-based hosts file it under "Project".
if(NOT dsp MATCHES "lv2:project")
    string(REGEX MATCH "\n\tdoap:name \"[^\"]*\" ;\n" name_line "${dsp}")
    cut_block(dsp "\tdoap:maintainer [\n" "\n\t] ;\n" maintainer)
    cut_block(dsp "\tdoap:release [\n" "\n\t] ;\n" release)
    set(project "\nplug:project\n\ta doap:Project ;${name_line}")
    if(LICENSE)
        string(APPEND project "\tdoap:license <${LICENSE}> ;\n")
    endif()
    string(APPEND project "${maintainer}${release}")
    string(REGEX REPLACE " ;\n$" " .\n" project "${project}")
    string(REPLACE "\n\ta lv2:Plugin ;\n" "\n\ta lv2:Plugin , lv2:SpectralPlugin ;\n\tlv2:project plug:project ;\n" dsp "${dsp}")
    string(APPEND dsp "${project}")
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
