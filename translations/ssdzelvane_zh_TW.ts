<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en_US">
<context>
    <name>SSDZelvane</name>
    <message id="zel-242">
        <source>Drive Info</source>
        <translation>磁碟資訊</translation>
    </message>
    <message id="zel-243">
        <source>Diagnostics</source>
        <translation>診斷</translation>
    </message>
    <message id="zel-244">
        <source>Utilities</source>
        <translation>公用程式</translation>
    </message>
    <message id="zel-245">
        <source>System 
Optimization</source>
        <translation>系統
最佳化</translation>
    </message>
    <message id="zel-246">
        <source>System Info</source>
        <translation>系統資訊</translation>
    </message>
    <message id="zel-247">
        <source>There is a process running! Any action is not allowed!</source>
        <translation>有程序正在執行！目前無法進行任何操作！</translation>
    </message>
    <message id="zel-248">
        <source>Model</source>
        <translation>型號</translation>
    </message>
    <message id="zel-249">
        <source>Firmware version</source>
        <translation>韌體版本</translation>
    </message>
    <message id="zel-250">
        <source>Serial number</source>
        <translation>序號</translation>
    </message>
    <message id="zel-251">
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message id="zel-252">
        <source>Connection speed</source>
        <translation>連線速度</translation>
    </message>
    <message id="zel-253">
        <source>Logical Drive Info</source>
        <translation>邏輯磁碟資訊</translation>
    </message>
    <message id="zel-254">
        <source>Drive Health</source>
        <translation>磁碟健康狀態</translation>
    </message>
    <message id="zel-255">
        <source>Estimated Life Remaining</source>
        <translation>預估剩餘壽命</translation>
    </message>
    <message id="zel-256">
        <source>Total Bytes Written</source>
        <translation>總寫入量</translation>
    </message>
    <message id="zel-257">
        <source>Current Temperature</source>
        <translation>目前溫度</translation>
    </message>
    <message id="zel-258">
        <source>Drive Details</source>
        <translation>磁碟詳細資料</translation>
    </message>
    <message id="zel-259">
        <source>SMART Details</source>
        <translation>SMART 詳細資料</translation>
    </message>
    <message id="zel-260">
        <source>There is no recognized partition.</source>
        <translation>沒有可辨識的分割區。</translation>
    </message>
    <message id="zel-261">
        <source>Quick Diagnostics Scan</source>
        <translation>快速診斷掃描</translation>
    </message>
    <message id="zel-262">
        <source>Full Diagnostics Scan</source>
        <translation>完整診斷掃描</translation>
    </message>
    <message id="zel-263">
        <source>Runs the drive's short SMART self-test, which checks the drive's main components. It takes about two minutes; you can keep using the computer meanwhile.</source>
        <translation>執行磁碟的 SMART 簡短自我測試，檢查磁碟的主要元件。約需兩分鐘，測試期間可繼續使用電腦。</translation>
    </message>
    <message id="zel-264">
        <source>Runs the drive's extended SMART self-test, which also reads the whole storage area. It can take an hour or more, depending on the drive's capacity.</source>
        <translation>執行磁碟的 SMART 延伸自我測試，並讀取整個儲存區域。視磁碟容量而定，可能需要一小時以上。</translation>
    </message>
    <message id="zel-265">
        <source>Driver Version:</source>
        <translation>驅動程式版本：</translation>
    </message>
    <message id="zel-266">
        <source>Run</source>
        <translation>執行</translation>
    </message>
    <message id="zel-267">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="zel-268">
        <source>Diagnotics quick scan is done successsfully!</source>
        <translation>快速診斷掃描已順利完成！</translation>
    </message>
    <message id="zel-269">
        <source>Diagnotics quick scan is aborted!</source>
        <translation>快速診斷掃描已中止！</translation>
    </message>
    <message id="zel-270">
        <source>Diagnotics quick scan fails!</source>
        <translation>快速診斷掃描失敗！</translation>
    </message>
    <message id="zel-271">
        <source>Diagnotics full scan is done successsfully!</source>
        <translation>完整診斷掃描已順利完成！</translation>
    </message>
    <message id="zel-272">
        <source>Diagnotics full scan is aborted!</source>
        <translation>完整診斷掃描已中止！</translation>
    </message>
    <message id="zel-273">
        <source>Diagnotics full scan fails!</source>
        <translation>完整診斷掃描失敗！</translation>
    </message>
    <message id="zel-274">
        <source>Zelvane Version:</source>
        <translation>Zelvane 版本：</translation>
    </message>
    <message id="zel-275">
        <source>Operating System:</source>
        <translation>作業系統：</translation>
    </message>
    <message id="zel-276">
        <source>CPU:</source>
        <translation>處理器：</translation>
    </message>
    <message id="zel-277">
        <source>Usable RAM (MB):</source>
        <translation>可用記憶體 (MB)：</translation>
    </message>
    <message id="zel-278">
        <source>Base Board Vendor:</source>
        <translation>主機板製造商：</translation>
    </message>
    <message id="zel-279">
        <source>Base Board Model:</source>
        <translation>主機板型號：</translation>
    </message>
    <message id="zel-280">
        <source>SSD Optimization</source>
        <translation>SSD 最佳化</translation>
    </message>
    <message id="zel-281">
        <source>Auto schedule the SSD optimization</source>
        <translation>自動排程 SSD 最佳化</translation>
    </message>
    <message id="zel-282">
        <source>This function performs a Trim command on the selected SSD. The run time is several minutes. It needs a partition to execute.</source>
        <translation>此功能會對所選的 SSD 執行 Trim 指令，需時數分鐘。執行時需要至少一個分割區。</translation>
    </message>
    <message id="zel-283">
        <source>OS Optimization</source>
        <translation>作業系統最佳化</translation>
    </message>
    <message id="zel-284">
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message id="zel-285">
        <source>Advance</source>
        <translation>進階</translation>
    </message>
    <message id="zel-286">
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message id="zel-287">
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message id="zel-288">
        <source>Optimize Option:</source>
        <translation>最佳化選項：</translation>
    </message>
    <message id="zel-289">
        <source>SSD Optimization is done!</source>
        <translation>SSD 最佳化已完成！</translation>
    </message>
    <message id="zel-290">
        <source>SSD Optimization is running!</source>
        <translation>SSD 最佳化正在執行中！</translation>
    </message>
    <message id="zel-291">
        <source>OS Optimization is running!</source>
        <translation>作業系統最佳化正在執行中！</translation>
    </message>
    <message id="zel-292">
        <source>Restore OS Optimization items is done.</source>
        <translation>已還原作業系統最佳化項目。</translation>
    </message>
    <message id="zel-293">
        <source>Apply OS Optimization is done.</source>
        <translation>已套用作業系統最佳化。</translation>
    </message>
    <message id="zel-294">
        <source>Security Erase</source>
        <translation>安全清除</translation>
    </message>
    <message id="zel-295">
        <source>Firmware Update</source>
        <translation>韌體更新</translation>
    </message>
    <message id="zel-296">
        <source>Zelvane Upgrade</source>
        <translation>Zelvane 升級</translation>
    </message>
    <message id="zel-297">
        <source>Export Log</source>
        <translation>匯出記錄檔</translation>
    </message>
    <message id="zel-298">
        <source>Security Erase returns the selected SSD to its factory performance: the drive's own erase command clears every block. All data on the drive is lost and cannot be recovered. The drive must not be the system drive and must hold no partition.</source>
        <translation>安全清除可讓所選的 SSD 恢復出廠時的效能：由磁碟本身的清除指令清空所有區塊。磁碟上的所有資料都會遺失且無法復原。此磁碟不可以是系統磁碟，且不可有任何分割區。</translation>
    </message>
    <message id="zel-299">
        <source>Drive Detail Information:</source>
        <translation>磁碟詳細資訊：</translation>
    </message>
    <message id="zel-300">
        <source>SMART Detail Information:</source>
        <translation>SMART 詳細資訊：</translation>
    </message>
    <message id="zel-301">
        <source>Set Password command fail.</source>
        <translation>設定密碼指令失敗。</translation>
    </message>
    <message id="zel-302">
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message id="zel-303">
        <source>Security Erase Prepare command fail.</source>
        <translation>安全清除準備指令失敗。</translation>
    </message>
    <message id="zel-304">
        <source>Security Erase command fail.</source>
        <translation>安全清除指令失敗。</translation>
    </message>
    <message id="zel-305">
        <source>Flush Cache command fail.</source>
        <translation>清除快取指令失敗。</translation>
    </message>
    <message id="zel-306">
        <source>Win 8 or above not support security erase!</source>
        <translation>Win 8 以上版本不支援安全清除！</translation>
    </message>
    <message id="zel-307">
        <source>Non-QUARN Product.</source>
        <translation>非 QUARN 產品。</translation>
    </message>
    <message id="zel-308">
        <source>This SSD is system drive and it can't do security erase.</source>
        <translation>此 SSD 為系統磁碟，無法執行安全清除。</translation>
    </message>
    <message id="zel-309">
        <source>This SSD has some partitions, please delete all partitions before do security erase.</source>
        <translation>此 SSD 上有分割區，請先刪除所有分割區再執行安全清除。</translation>
    </message>
    <message id="zel-310">
        <source>Target drive is frozen. Can't do security erase. Please try to hot plug the drive.</source>
        <translation>目標磁碟處於凍結狀態，無法執行安全清除。請嘗試熱插拔此磁碟。</translation>
    </message>
    <message id="zel-311">
        <source>Target drive is locked.</source>
        <translation>目標磁碟已鎖定。</translation>
    </message>
    <message id="zel-312">
        <source>The operation will erase all data. Are you sure to do it?</source>
        <translation>此操作將清除所有資料。確定要執行嗎？</translation>
    </message>
    <message id="zel-313">
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message id="zel-314">
        <source>The last warning. Are you sure to do security erase?</source>
        <translation>最後警告。確定要執行安全清除嗎？</translation>
    </message>
    <message id="zel-316">
        <source>Export log file done.</source>
        <translation>記錄檔匯出完成。</translation>
    </message>
    <message id="zel-317">
        <source>Security Erase done. Please reboot system.</source>
        <translation>安全清除完成，請重新啟動系統。</translation>
    </message>
    <message id="zel-318">
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message id="zel-319">
        <source>Decrypt Log</source>
        <translation>解密記錄檔</translation>
    </message>
    <message id="zel-320">
        <source>Decrypt Log Done!</source>
        <translation>記錄檔解密完成！</translation>
    </message>
    <message id="zel-321">
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message id="zel-322">
        <source>Value</source>
        <translation>數值</translation>
    </message>
    <message id="zel-323">
        <source>Description</source>
        <translation>說明</translation>
    </message>
    <message id="zel-324">
        <source>BIOS Version</source>
        <translation>BIOS 版本</translation>
    </message>
    <message id="zel-325">
        <source>Not Support Security Command, Can't do security erase!</source>
        <translation>不支援安全性指令，無法執行安全清除！</translation>
    </message>
    <message id="zel-326">
        <source>Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>預先擷取 / 自動磁碟重組。詳細內容請參閱使用手冊。</translation>
    </message>
    <message id="zel-327">
        <source>Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Superfetch / 預先擷取 / 自動磁碟重組。詳細內容請參閱使用手冊。</translation>
    </message>
    <message id="zel-328">
        <source>Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail.</source>
        <translation>自動磁碟重組 / 大型系統快取 / 預先擷取。詳細內容請參閱使用手冊。</translation>
    </message>
    <message id="zel-329">
        <source>Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / Prefetch / System Files in Memory. You can refer to user guide for more detail.</source>
        <translation>自動磁碟重組 / 休眠 / NTFS 記憶體使用量 / 大型系統快取 / Superfetch / 預先擷取 / 系統檔案常駐記憶體。詳細內容請參閱使用手冊。</translation>
    </message>
    <message id="zel-330">
        <source>System Optimization</source>
        <translation>系統最佳化</translation>
    </message>
    <message id="zel-331">
        <source>Target drive has been enabled security.</source>
        <translation>目標磁碟已啟用安全性功能。</translation>
    </message>
    <message id="zel-332">
        <source>R/W Cmd Ratio</source>
        <translation>讀/寫指令比例</translation>
    </message>
    <message id="zel-333">
        <source>ATA Command Summary</source>
        <translation>ATA 指令摘要</translation>
    </message>
    <message id="zel-334">
        <source>512 Byte</source>
        <translation>512 位元組</translation>
    </message>
    <message id="zel-335">
        <source>4 KB</source>
        <translation>4 KB</translation>
    </message>
    <message id="zel-336">
        <source>64 KB</source>
        <translation>64 KB</translation>
    </message>
    <message id="zel-338">
        <source>32 KB</source>
        <translation>32 KB</translation>
    </message>
    <message id="zel-340">
        <source>Stopping Zelvane Service, all operations are not allowed in the mean time!</source>
        <translation>正在停止 Zelvane 服務，期間不允許任何操作！</translation>
    </message>
    <message id="zel-341">
        <source>Zelvane Service is stopped successfully!</source>
        <translation>Zelvane 服務已成功停止！</translation>
    </message>
    <message id="zel-342">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="zel-343">
        <source>Hex</source>
        <translation>16進位</translation>
    </message>
    <message id="zel-344">
        <source>Current</source>
        <translation>目前值</translation>
    </message>
    <message id="zel-345">
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
    <message id="zel-346">
        <source>Threshold</source>
        <translation>臨界值</translation>
    </message>
    <message id="zel-347">
        <source>Raw</source>
        <translation>原始值</translation>
    </message>
    <message id="zel-348">
        <source>Please upgrade your Zelvane software to the latest version.</source>
        <translation>請將 Zelvane 軟體升級至最新版本。</translation>
    </message>
    <message id="zel-349">
        <source>Firmware upgrade is complete. Please reboot the system to activate the new firmware.</source>
        <translation>韌體升級完成。請重新啟動系統以啟用新韌體。</translation>
    </message>
    <message id="zel-350">
        <source>Firmware upgrade failed.</source>
        <translation>韌體升級失敗。</translation>
    </message>
    <message id="zel-351">
        <source>Connection to server failed. Please make certain you have an internet connection and try again.</source>
        <translation>無法連線至伺服器。請確認網際網路連線後再試一次。</translation>
    </message>
    <message id="zel-352">
        <source>You already have the latest firmware version.</source>
        <translation>您的韌體已是最新版本。</translation>
    </message>
    <message id="zel-354">
        <source>You already have the latest firmware version.</source>
        <translation>您的韌體已是最新版本。</translation>
    </message>
    <message id="zel-355">
        <source>Firmware download failed. Please try downloading again.</source>
        <translation>韌體下載失敗，請重新下載。</translation>
    </message>
    <message id="zel-356">
        <source>You already have the latest version of Zelvane.</source>
        <translation>您的 Zelvane 已是最新版本。</translation>
    </message>
    <message id="zel-357">
        <source>This is not an QUARN product!</source>
        <translation>這不是 QUARN 產品！</translation>
    </message>
    <message id="zel-358">
        <source>Please upgrade firmware manually from the downloaded package.</source>
        <translation>請使用已下載的套件手動升級韌體。</translation>
    </message>
    <message id="zel-359">
        <source>You already have the latest firmware version.</source>
        <translation>您的韌體已是最新版本。</translation>
    </message>
    <message id="zel-360">
        <source>No available SATA disk! Try using a windows AHCI driver for SATA controllers. This window will quit.</source>
        <translation>找不到可用的 SATA 磁碟！請嘗試為 SATA 控制器使用 Windows AHCI 驅動程式。此視窗即將關閉。</translation>
    </message>
    <message id="zel-362">
        <source>Firmware upgrade is not supported on IDE and RAID mode.</source>
        <translation>IDE 與 RAID 模式下不支援韌體升級。</translation>
    </message>
    <message id="zel-363">
        <source>Scheduled Trim performs trim function automatically by user specified interval.</source>
        <translation>排程 Trim 會依使用者指定的間隔自動執行 Trim。</translation>
    </message>
    <message id="zel-364">
        <source>Trim is in progress.</source>
        <translation>Trim 正在進行中。</translation>
    </message>
    <message id="zel-365">
        <source>Query Supported Models List Error</source>
        <translation>查詢支援型號清單時發生錯誤</translation>
    </message>
    <message id="zel-366">
        <source>New SSD Zelvane version available. Update now?</source>
        <translation>有新版 SSD Zelvane 可用。要立即更新嗎？</translation>
    </message>
    <message id="zel-367">
        <source>Info</source>
        <translation>資訊</translation>
    </message>
</context>
</TS>
