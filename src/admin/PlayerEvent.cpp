/*
 * Renders an event's channel and chat line as text for a reader.
 */
#include "admin/PlayerEvent.h"

QString PlayerEvent::channelText() const {
    switch (channel) {
    case Channel::All:
        return QStringLiteral("all");
    case Channel::Team:
        return QStringLiteral("team");
    case Channel::Private:
        return u'#' + QString::number(toClient);
    }
    return {};
}

QString PlayerEvent::chatLine() const {
    QString where = channelText();
    if (shout)
        where += QStringLiteral(", shouted");
    if (filteredOut)
        where += QStringLiteral(", filtered out");
    // All four values are filled in one pass, so a "%1" typed in a name or message stays as it was
    // written.
    return QStringLiteral("[%1] %2 (%3): %4")
        .arg(time.toLocalTime().toString(QStringLiteral("HH:mm:ss")), name, where, text);
}
