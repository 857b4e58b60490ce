#pragma once
#include <QString>

// The text an error report shows: a full stop is added unless the message
// already ends in "." or in a character that comes before "." in code order
// (a blank, a closing bracket or quote...), so no report ends in "..".
QString ErrorReportText(const QString& message);
