#!/bin/bash
# Moodle VPL's evaluation script for feladat: VPL runs this, then the
# vpl_execution it writes, in the jail, beside the student's file and the
# files kept when running (feladat-check, referencia.cpp, samples/). The
# grade comes from the last "Grade :=>>" line, scaled to VPL_GRADEMIN..
# VPL_GRADEMAX; the points per task part are below, and a fixed seed gives
# every student the same inputs.
cat > vpl_execution <<'SCRIPT'
#!/bin/bash
./feladat-check --vpl --reference referencia.cpp --samples samples --random 100 --seed 1 \
  --time-limit 2 --points 1,1,1,1 -- "${VPL_SUBFILE0:-main.cpp}"
SCRIPT
chmod +x vpl_execution
