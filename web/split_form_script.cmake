# cmake -DIN=zqc.js -DOUT=zqctrl_bin.js -P split_form_script.cmake: the page
# script of the split form, which reads the pieces instead of byte ranges.
file(READ ${IN} text)
set(ranged "return new ZqMedia(\"media.zq\");")
string(FIND "${text}" "${ranged}" at)
if(at LESS 0)
  message(FATAL_ERROR "${IN} no longer makes its media reader with: ${ranged}")
endif()
string(REPLACE "${ranged}" "return new ZqBinMedia();" text "${text}")
file(WRITE ${OUT} "${text}")
