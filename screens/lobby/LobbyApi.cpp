/*
 * Fills the table by position, so the list must follow the struct's order; swapping pxOffer and
 * pxRetract would still compile.
 */
#include "screens/lobby/LobbyApi.h"

#include "service/ClientApi.h"
#include "shell/GameLauncher.h"

LobbyApi realLobbyApi() {
    return {pxFileOpen, pxFileRead, pxFileClose, pxCreate,  pxUpdate,        pxDelete,
            pxOffer,    pxRetract,  pxAccept,    pxReject,  pxCancel,        pxMessage,
            pxSetParam, pxStart,    pxPlay,      spawnGame, writeLinkFiller, pxGameLeave};
}

LobbyApi lobbyApi = realLobbyApi();
