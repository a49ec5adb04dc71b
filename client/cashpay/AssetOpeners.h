/*
 * Declares the call that enters the fixed-asset windows' openers.
 */
#pragma once

void RegisterAssetOpeners();
