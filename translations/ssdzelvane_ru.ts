<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>SSDZelvane</name>
    <message id="zel-242">
        <source>Drive Info</source>
        <translation>Информация о диске</translation>
    </message>
    <message id="zel-243">
        <source>Diagnostics</source>
        <translation>Диагностика</translation>
    </message>
    <message id="zel-244">
        <source>Utilities</source>
        <translation>Утилиты</translation>
    </message>
    <message id="zel-245">
        <source>System 
Optimization</source>
        <translation>Оптимизация
системы</translation>
    </message>
    <message id="zel-246">
        <source>System Info</source>
        <translation>Сведения о системе</translation>
    </message>
    <message id="zel-247">
        <source>There is a process running! Any action is not allowed!</source>
        <translation>Выполняется операция! Другие действия сейчас недоступны!</translation>
    </message>
    <message id="zel-248">
        <source>Model</source>
        <translation>Модель</translation>
    </message>
    <message id="zel-249">
        <source>Firmware version</source>
        <translation>Версия прошивки</translation>
    </message>
    <message id="zel-250">
        <source>Serial number</source>
        <translation>Серийный номер</translation>
    </message>
    <message id="zel-251">
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message id="zel-252">
        <source>Connection speed</source>
        <translation>Скорость подключения</translation>
    </message>
    <message id="zel-253">
        <source>Logical Drive Info</source>
        <translation>Логические диски</translation>
    </message>
    <message id="zel-254">
        <source>Drive Health</source>
        <translation>Состояние</translation>
    </message>
    <message id="zel-255">
        <source>Estimated Life Remaining</source>
        <translation>Остаток ресурса</translation>
    </message>
    <message id="zel-256">
        <source>Total Bytes Written</source>
        <translation>Всего записано</translation>
    </message>
    <message id="zel-257">
        <source>Current Temperature</source>
        <translation>Текущая температура</translation>
    </message>
    <message id="zel-258">
        <source>Drive Details</source>
        <translation>Подробно о диске</translation>
    </message>
    <message id="zel-259">
        <source>SMART Details</source>
        <translation>Подробно о SMART</translation>
    </message>
    <message id="zel-260">
        <source>There is no recognized partition.</source>
        <translation>Распознанные разделы отсутствуют.</translation>
    </message>
    <message id="zel-261">
        <source>Quick Diagnostics Scan</source>
        <translation>Быстрая диагностика</translation>
    </message>
    <message id="zel-262">
        <source>Full Diagnostics Scan</source>
        <translation>Полная диагностика</translation>
    </message>
    <message id="zel-263">
        <source>Runs the drive's short SMART self-test, which checks the drive's main components. It takes about two minutes; you can keep using the computer meanwhile.</source>
        <translation>Запускает краткий самотест SMART, который проверяет основные компоненты диска. Проверка длится около двух минут; в это время компьютером можно пользоваться.</translation>
    </message>
    <message id="zel-264">
        <source>Runs the drive's extended SMART self-test, which also reads the whole storage area. It can take an hour or more, depending on the drive's capacity.</source>
        <translation>Запускает расширенный самотест SMART, который также читает всю область хранения. В зависимости от объёма диска он может длиться час и более.</translation>
    </message>
    <message id="zel-265">
        <source>Driver Version:</source>
        <translation>Версия драйвера:</translation>
    </message>
    <message id="zel-266">
        <source>Run</source>
        <translation>Запустить</translation>
    </message>
    <message id="zel-267">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message id="zel-268">
        <source>Diagnotics quick scan is done successsfully!</source>
        <translation>Быстрая диагностика успешно завершена!</translation>
    </message>
    <message id="zel-269">
        <source>Diagnotics quick scan is aborted!</source>
        <translation>Быстрая диагностика прервана!</translation>
    </message>
    <message id="zel-270">
        <source>Diagnotics quick scan fails!</source>
        <translation>Быстрая диагностика завершилась ошибкой!</translation>
    </message>
    <message id="zel-271">
        <source>Diagnotics full scan is done successsfully!</source>
        <translation>Полная диагностика успешно завершена!</translation>
    </message>
    <message id="zel-272">
        <source>Diagnotics full scan is aborted!</source>
        <translation>Полная диагностика прервана!</translation>
    </message>
    <message id="zel-273">
        <source>Diagnotics full scan fails!</source>
        <translation>Полная диагностика завершилась ошибкой!</translation>
    </message>
    <message id="zel-274">
        <source>Zelvane Version:</source>
        <translation>Версия Zelvane:</translation>
    </message>
    <message id="zel-275">
        <source>Operating System:</source>
        <translation>Операционная система:</translation>
    </message>
    <message id="zel-276">
        <source>CPU:</source>
        <translation>Процессор:</translation>
    </message>
    <message id="zel-277">
        <source>Usable RAM (MB):</source>
        <translation>Доступная память (МБ):</translation>
    </message>
    <message id="zel-278">
        <source>Base Board Vendor:</source>
        <translation>Производитель платы:</translation>
    </message>
    <message id="zel-279">
        <source>Base Board Model:</source>
        <translation>Модель платы:</translation>
    </message>
    <message id="zel-280">
        <source>SSD Optimization</source>
        <translation>Оптимизация SSD</translation>
    </message>
    <message id="zel-281">
        <source>Auto schedule the SSD optimization</source>
        <translation>Оптимизация SSD по расписанию</translation>
    </message>
    <message id="zel-282">
        <source>This function performs a Trim command on the selected SSD. The run time is several minutes. It needs a partition to execute.</source>
        <translation>Эта функция выполняет команду Trim на выбранном SSD. Выполнение занимает несколько минут. Требуется хотя бы один раздел.</translation>
    </message>
    <message id="zel-283">
        <source>OS Optimization</source>
        <translation>Оптимизация ОС</translation>
    </message>
    <message id="zel-284">
        <source>Basic</source>
        <translation>Базовая</translation>
    </message>
    <message id="zel-285">
        <source>Advance</source>
        <translation>Расширенная</translation>
    </message>
    <message id="zel-286">
        <source>Restore</source>
        <translation>Восстановить</translation>
    </message>
    <message id="zel-287">
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message id="zel-288">
        <source>Optimize Option:</source>
        <translation>Параметры оптимизации:</translation>
    </message>
    <message id="zel-289">
        <source>SSD Optimization is done!</source>
        <translation>Оптимизация SSD завершена!</translation>
    </message>
    <message id="zel-290">
        <source>SSD Optimization is running!</source>
        <translation>Выполняется оптимизация SSD!</translation>
    </message>
    <message id="zel-291">
        <source>OS Optimization is running!</source>
        <translation>Выполняется оптимизация ОС!</translation>
    </message>
    <message id="zel-292">
        <source>Restore OS Optimization items is done.</source>
        <translation>Параметры оптимизации ОС восстановлены.</translation>
    </message>
    <message id="zel-293">
        <source>Apply OS Optimization is done.</source>
        <translation>Оптимизация ОС применена.</translation>
    </message>
    <message id="zel-294">
        <source>Security Erase</source>
        <translation>Безопасное стирание</translation>
    </message>
    <message id="zel-295">
        <source>Firmware Update</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message id="zel-296">
        <source>Zelvane Upgrade</source>
        <translation>Обновление Zelvane</translation>
    </message>
    <message id="zel-297">
        <source>Export Log</source>
        <translation>Экспорт журнала</translation>
    </message>
    <message id="zel-298">
        <source>Security Erase returns the selected SSD to its factory performance: the drive's own erase command clears every block. All data on the drive is lost and cannot be recovered. The drive must not be the system drive and must hold no partition.</source>
        <translation>Безопасное стирание возвращает выбранному SSD заводскую производительность: встроенная команда стирания диска очищает все блоки. Все данные на диске будут безвозвратно потеряны. Диск не должен быть системным и не должен содержать разделов.</translation>
    </message>
    <message id="zel-299">
        <source>Drive Detail Information:</source>
        <translation>Подробные сведения о диске:</translation>
    </message>
    <message id="zel-300">
        <source>SMART Detail Information:</source>
        <translation>Подробные сведения SMART:</translation>
    </message>
    <message id="zel-301">
        <source>Set Password command fail.</source>
        <translation>Ошибка команды установки пароля.</translation>
    </message>
    <message id="zel-302">
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message id="zel-303">
        <source>Security Erase Prepare command fail.</source>
        <translation>Ошибка команды подготовки безопасного стирания.</translation>
    </message>
    <message id="zel-304">
        <source>Security Erase command fail.</source>
        <translation>Ошибка команды безопасного стирания.</translation>
    </message>
    <message id="zel-305">
        <source>Flush Cache command fail.</source>
        <translation>Ошибка команды сброса кэша.</translation>
    </message>
    <message id="zel-306">
        <source>Win 8 or above not support security erase!</source>
        <translation>Win 8 и новее не поддерживают безопасное стирание!</translation>
    </message>
    <message id="zel-307">
        <source>Non-QUARN Product.</source>
        <translation>Продукт не производства QUARN.</translation>
    </message>
    <message id="zel-308">
        <source>This SSD is system drive and it can't do security erase.</source>
        <translation>Этот SSD является системным диском, безопасное стирание невозможно.</translation>
    </message>
    <message id="zel-309">
        <source>This SSD has some partitions, please delete all partitions before do security erase.</source>
        <translation>На этом SSD есть разделы. Удалите все разделы перед безопасным стиранием.</translation>
    </message>
    <message id="zel-310">
        <source>Target drive is frozen. Can't do security erase. Please try to hot plug the drive.</source>
        <translation>Целевой диск находится в состоянии frozen, безопасное стирание невозможно. Попробуйте переподключить диск на ходу (hot plug).</translation>
    </message>
    <message id="zel-311">
        <source>Target drive is locked.</source>
        <translation>Целевой диск заблокирован.</translation>
    </message>
    <message id="zel-312">
        <source>The operation will erase all data. Are you sure to do it?</source>
        <translation>Эта операция удалит все данные. Продолжить?</translation>
    </message>
    <message id="zel-313">
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message id="zel-314">
        <source>The last warning. Are you sure to do security erase?</source>
        <translation>Последнее предупреждение. Выполнить безопасное стирание?</translation>
    </message>
    <message id="zel-316">
        <source>Export log file done.</source>
        <translation>Файл журнала экспортирован.</translation>
    </message>
    <message id="zel-317">
        <source>Security Erase done. Please reboot system.</source>
        <translation>Безопасное стирание завершено. Перезагрузите систему.</translation>
    </message>
    <message id="zel-318">
        <source>Done</source>
        <translation>Готово</translation>
    </message>
    <message id="zel-319">
        <source>Decrypt Log</source>
        <translation>Расшифровать журнал</translation>
    </message>
    <message id="zel-320">
        <source>Decrypt Log Done!</source>
        <translation>Журнал расшифрован!</translation>
    </message>
    <message id="zel-321">
        <source>Item</source>
        <translation>Параметр</translation>
    </message>
    <message id="zel-322">
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message id="zel-323">
        <source>Description</source>
        <translation>Описание</translation>
    </message>
    <message id="zel-324">
        <source>BIOS Version</source>
        <translation>Версия BIOS</translation>
    </message>
    <message id="zel-325">
        <source>Not Support Security Command, Can't do security erase!</source>
        <translation>Команды безопасности не поддерживаются, безопасное стирание невозможно!</translation>
    </message>
    <message id="zel-326">
        <source>Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Prefetch / автоматическая дефрагментация. Подробнее см. руководство пользователя.</translation>
    </message>
    <message id="zel-327">
        <source>Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Superfetch / Prefetch / автоматическая дефрагментация. Подробнее см. руководство пользователя.</translation>
    </message>
    <message id="zel-328">
        <source>Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail.</source>
        <translation>Автоматическая дефрагментация / большой системный кэш / Prefetch. Подробнее см. руководство пользователя.</translation>
    </message>
    <message id="zel-329">
        <source>Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / Prefetch / System Files in Memory. You can refer to user guide for more detail.</source>
        <translation>Автоматическая дефрагментация / гибернация / использование памяти NTFS / большой системный кэш / Superfetch / Prefetch / системные файлы в памяти. Подробнее см. руководство пользователя.</translation>
    </message>
    <message id="zel-330">
        <source>System Optimization</source>
        <translation>Оптимизация системы</translation>
    </message>
    <message id="zel-331">
        <source>Target drive has been enabled security.</source>
        <translation>На целевом диске включена защита.</translation>
    </message>
    <message id="zel-332">
        <source>R/W Cmd Ratio</source>
        <translation>Доля чтения/записи</translation>
    </message>
    <message id="zel-333">
        <source>ATA Command Summary</source>
        <translation>Статистика команд ATA</translation>
    </message>
    <message id="zel-334">
        <source>512 Byte</source>
        <translation>512 байт</translation>
    </message>
    <message id="zel-335">
        <source>4 KB</source>
        <translation>4 КБ</translation>
    </message>
    <message id="zel-336">
        <source>64 KB</source>
        <translation>64 КБ</translation>
    </message>
    <message id="zel-338">
        <source>32 KB</source>
        <translation>32 КБ</translation>
    </message>
    <message id="zel-340">
        <source>Stopping Zelvane Service, all operations are not allowed in the mean time!</source>
        <translation>Служба Zelvane останавливается, до завершения любые действия недоступны!</translation>
    </message>
    <message id="zel-341">
        <source>Zelvane Service is stopped successfully!</source>
        <translation>Служба Zelvane успешно остановлена!</translation>
    </message>
    <message id="zel-342">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="zel-343">
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message id="zel-344">
        <source>Current</source>
        <translation>Текущее</translation>
    </message>
    <message id="zel-345">
        <source>Worst</source>
        <translation>Худшее</translation>
    </message>
    <message id="zel-346">
        <source>Threshold</source>
        <translation>Порог</translation>
    </message>
    <message id="zel-347">
        <source>Raw</source>
        <translation>RAW</translation>
    </message>
    <message id="zel-348">
        <source>Please upgrade your Zelvane software to the latest version.</source>
        <translation>Обновите программу Zelvane до последней версии.</translation>
    </message>
    <message id="zel-349">
        <source>Firmware upgrade is complete. Please reboot the system to activate the new firmware.</source>
        <translation>Обновление прошивки завершено. Перезагрузите систему, чтобы активировать новую прошивку.</translation>
    </message>
    <message id="zel-350">
        <source>Firmware upgrade failed.</source>
        <translation>Не удалось обновить прошивку.</translation>
    </message>
    <message id="zel-351">
        <source>Connection to server failed. Please make certain you have an internet connection and try again.</source>
        <translation>Не удалось подключиться к серверу. Проверьте подключение к Интернету и повторите попытку.</translation>
    </message>
    <message id="zel-352">
        <source>You already have the latest firmware version.</source>
        <translation>У вас уже установлена последняя версия прошивки.</translation>
    </message>
    <message id="zel-354">
        <source>You already have the latest firmware version.</source>
        <translation>У вас уже установлена последняя версия прошивки.</translation>
    </message>
    <message id="zel-355">
        <source>Firmware download failed. Please try downloading again.</source>
        <translation>Не удалось загрузить прошивку. Попробуйте загрузить её ещё раз.</translation>
    </message>
    <message id="zel-356">
        <source>You already have the latest version of Zelvane.</source>
        <translation>У вас уже установлена последняя версия Zelvane.</translation>
    </message>
    <message id="zel-357">
        <source>This is not an QUARN product!</source>
        <translation>Это не продукт QUARN!</translation>
    </message>
    <message id="zel-358">
        <source>Please upgrade firmware manually from the downloaded package.</source>
        <translation>Обновите прошивку вручную из загруженного пакета.</translation>
    </message>
    <message id="zel-359">
        <source>You already have the latest firmware version.</source>
        <translation>У вас уже установлена последняя версия прошивки.</translation>
    </message>
    <message id="zel-360">
        <source>No available SATA disk! Try using a windows AHCI driver for SATA controllers. This window will quit.</source>
        <translation>Нет доступных дисков SATA! Попробуйте использовать драйвер AHCI Windows для контроллеров SATA. Окно будет закрыто.</translation>
    </message>
    <message id="zel-362">
        <source>Firmware upgrade is not supported on IDE and RAID mode.</source>
        <translation>Обновление прошивки не поддерживается в режимах IDE и RAID.</translation>
    </message>
    <message id="zel-363">
        <source>Scheduled Trim performs trim function automatically by user specified interval.</source>
        <translation>Trim по расписанию автоматически выполняется с заданным пользователем интервалом.</translation>
    </message>
    <message id="zel-364">
        <source>Trim is in progress.</source>
        <translation>Выполняется Trim.</translation>
    </message>
    <message id="zel-365">
        <source>Query Supported Models List Error</source>
        <translation>Ошибка запроса списка поддерживаемых моделей</translation>
    </message>
    <message id="zel-366">
        <source>New SSD Zelvane version available. Update now?</source>
        <translation>Доступна новая версия SSD Zelvane. Обновить сейчас?</translation>
    </message>
    <message id="zel-367">
        <source>Info</source>
        <translation>Информация</translation>
    </message>
</context>
</TS>
