#pragma once
class TForm;
TForm* OpenWorkListStat();
