/*
 * Shows a Status to the user, one error box per message.
 */
#include "base/status.h"

#include "ui/msgbox.h"

void show_status(const Status& s)
{
    for (const StatusMessage& m : s.messages())
        show_error(m.text.c_str(), m.caption.c_str());
}
