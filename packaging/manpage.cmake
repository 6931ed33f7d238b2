# Writes feladat-check's manual page from its own --help, so that the usage
# is written once: cmake -DCHECKER=... -DVERSION=... -DOUT=... -P manpage.cmake
execute_process(COMMAND ${CHECKER} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "feladat-check --help failed: ${status}")
endif()
# troff takes a leading dot or quote as a request, and a backslash as an escape.
string(REPLACE "\\" "\\e" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
file(WRITE ${OUT} ".TH FELADAT-CHECK 1 \"\" \"feladat-check ${VERSION}\" \"Felhasználói parancsok\"
.SH NÉV
feladat-check \\- minták ellenőrzése és beadott megoldások pontozása egy mintamegoldáshoz
.SH LEÍRÁS
Az egész számok sorozatán megoldandó feladat (a feladat váza: feladat) mintáit ellenőrzi,
vagy a beadott megoldásokat pontozza a mintamegoldáshoz mérve, homokozóban.
.SH HASZNÁLAT
.nf
${usage}.fi
.SH KILÉPÉSI KÓD
0: a minták mind helyesek, illetve a pontozás lefutott; 1: egy minta nem helyes;
2: hibás használat, vagy az ellenőrzés nem futhat (például nincs homokozó);
--verdict-status mellett a legrosszabb ítélet kódja (AC 0, PE 10, WA 11, TLE 12, RE 13, CE 14, NS 15);
2, ha a tanár ellenőrzője egy beadásnál nem döntött (JE), miután mindenkit pontozott.
")
