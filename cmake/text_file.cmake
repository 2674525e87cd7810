# A text file for the Windows package, with CR LF line ends:
#
#   cmake -DIN=file -DOUT=file [-DGROFF=groff] -P text_file.cmake
#
# IN is taken as it is (a licence, a plain text), or, with GROFF, as a
# manual page set as plain text: no bold or underline by overstriking, no
# escape sequences, as Notepad and the console's TYPE show it.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${IN}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not set ${IN}")
  endif()
else()
  file(READ ${IN} text)
endif()
# Notepad and TYPE may not take UTF-8: the signs beyond ASCII in the docs
# (a board's name, a screen's size) as ASCII.
string(REPLACE "½" "1/2" text "${text}")
string(REPLACE "×" "x" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
