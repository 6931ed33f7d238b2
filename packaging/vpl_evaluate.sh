#!/bin/bash
# Moodle VPL's evaluation script for feladat: VPL runs this, then the
# vpl_execution it writes, in the jail, beside the student's file and the
# files kept when running (feladat-check, referencia.cpp, samples/, and
# valtozatok.csv with samples/NAME/ where the task has variants). The
# grade comes from the last "Grade :=>>" line, scaled to VPL_GRADEMIN..
# VPL_GRADEMAX; the points per task part are below, and a fixed seed gives
# every student the same inputs. With variants, VPL's own variation decides
# (VPL_VARIATION); where the activity sets none, the variant is drawn from
# the student's Moodle user (MOODLE_USER_ID) and the task's name below, as
# `feladat-check --variants valtozatok.csv --task-name NAME --variant-of ID`
# tells.
cat > vpl_execution <<'SCRIPT'
#!/bin/bash
task_name=referencia
variants=()
if [ -f valtozatok.csv ]; then
  variants=(--variants valtozatok.csv --task-name "$task_name")
fi
./feladat-check --vpl --reference referencia.cpp --samples samples --random 100 --seed 1 \
  --time-limit 2 --points 1,1,1,1 "${variants[@]}" -- "${VPL_SUBFILE0:-main.cpp}"
SCRIPT
chmod +x vpl_execution
