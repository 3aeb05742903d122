// Resource ids of the internet radio's station and schedule code.
#pragma once

#define IDD_SCHEDULE 142

#define IDC_SCHED_OFF 1164
#define IDC_SCHED_QUICK 1166
#define IDC_SCHED_PLANNER 1167
#define IDC_SCHED_SOURCE 1168
#define IDC_SCHED_START_DATE 1169
#define IDC_SCHED_END_DATE 1170
#define IDC_SCHED_START_TIME 1171
#define IDC_SCHED_QUICK_TIME 1172
#define IDC_SCHED_END_TIME 1184
#define IDC_SCHED_SOURCE_LABEL 1279
