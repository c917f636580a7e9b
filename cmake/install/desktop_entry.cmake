# Run by `cmake --install`: fills the desktop entry's Exec with the launcher
# under the prefix being installed to.  In a quoted Exec argument a literal
# backslash is written as four, and '"', '`' and '$' take two before them
# (the string escape applies first, then the quoting); '%' is doubled.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/${BRV_TARGET}")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\\\${c}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
set(BRV_DESKTOP_EXEC "\"${exec}\"")
configure_file("${BRV_PARTIAL}" "${BRV_ENTRY}" @ONLY)
