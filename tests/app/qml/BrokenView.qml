import QtQuick

Item {
    ThisTypeDoesNotExist {}
}
