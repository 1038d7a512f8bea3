// The damaged-frames report of a video: its text, in French, written as "NAME_dommages.txt" where
// the conversions put their files, and the count of damaged frames read back from it for the
// information panel (which never reads the video whole).
#pragma once

#include <QString>

namespace kalvio {

struct TDVHealth;

// The report of `videoPath` made of what its frames told; lines end with CR LF.
QString DamageReportText(const QString& videoPath, const TDVHealth& health);

// Where the report of that video is written and looked for: the destination of the conversions
// with the suffix "_dommages.txt".
QString DamageReportPath(const QString& videoPath);

// The damaged frames the report at `reportPath` counts ("Images endommagées : N"); -1 when there
// is no such file or it holds no count.
int DamageReportCount(const QString& reportPath);

} // namespace kalvio
