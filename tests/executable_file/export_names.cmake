# export_names(<objdump -p output> <out>): the names of an image's export
# table, sorted. objdump prints the name table as "[Ordinal/Name Pointer]
# Table" and one "\t[   n] name" line per export.
function(export_names dump out)
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t[^\n]+\n)+" table "${dump}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" lines "${table}")
  set(entries)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND entries "${name}")
  endforeach()
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
