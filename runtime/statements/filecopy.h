#pragma once
// The local copy of the file-transfer statement: a source into a new file,
// never over an existing one, and never a half-written file left behind.
#include <QString>

class QIODevice;

enum class TCopyResult { Copied, TargetExists };

// Copies the rest of source into the file target unless target exists.
// The bytes go to a temporary file in target's folder, reach the disk, and
// are then published under the target name without replacing anything: a
// target that appears meanwhile is left as it is (TargetExists). The new
// file gets the permissions of any newly created file. A failure raises
// ERuntimeError ("Cannot read file "SOURCENAME". REASON" for the source,
// "Cannot create file "TARGET". REASON" for the target) and leaves neither
// the target nor the temporary file.
TCopyResult CopyWithoutReplacing(QIODevice& source, const QString& sourceName, const QString& target);
