import QtQuick

// Desktop windows have no phone status bar above the content; this keeps the
// slot (and its colour) so that the compact layout lines up, at zero height.
Item {
    property color color: "#1C1C1E"
    implicitHeight: 0
}
