#pragma once

class QListWidget;

namespace traxelo {

class ViewSession;

/// The replay list as a view of the session, followed by entry id: items of removed entries go
/// (Qt moves the current row as the session moved the current replay), new entries get an
/// item at the end with name, swatch and check mark, and every check mark follows visibility.
/// The list's signals are held back meanwhile.
void ShowReplays(QListWidget& list, const ViewSession& session);

/// The items' swatches from the session's colours.
void ShowReplayColors(QListWidget& list, const ViewSession& session);

}  // namespace traxelo
