// dialog.h — the yes/no question over a blurred copy of the screen.
#pragma once

// 1 for Yes, 0 for No. Leaves the default font at size 24, type 35.
int confirm(const char* question_sjis);
