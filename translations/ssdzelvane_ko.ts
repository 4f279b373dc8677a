<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en_US">
<context>
    <name>SSDZelvane</name>
    <message id="zel-242">
        <source>Drive Info</source>
        <translation>드라이브 정보</translation>
    </message>
    <message id="zel-243">
        <source>Diagnostics</source>
        <translation>진단</translation>
    </message>
    <message id="zel-244">
        <source>Utilities</source>
        <translation>유틸리티</translation>
    </message>
    <message id="zel-245">
        <source>System 
Optimization</source>
        <translation>시스템
최적화</translation>
    </message>
    <message id="zel-246">
        <source>System Info</source>
        <translation>시스템 정보</translation>
    </message>
    <message id="zel-247">
        <source>There is a process running! Any action is not allowed!</source>
        <translation>작업이 진행 중입니다! 지금은 다른 작업을 할 수 없습니다!</translation>
    </message>
    <message id="zel-248">
        <source>Model</source>
        <translation>모델</translation>
    </message>
    <message id="zel-249">
        <source>Firmware version</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message id="zel-250">
        <source>Serial number</source>
        <translation>일련 번호</translation>
    </message>
    <message id="zel-251">
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message id="zel-252">
        <source>Connection speed</source>
        <translation>연결 속도</translation>
    </message>
    <message id="zel-253">
        <source>Logical Drive Info</source>
        <translation>논리 드라이브 정보</translation>
    </message>
    <message id="zel-254">
        <source>Drive Health</source>
        <translation>드라이브 상태</translation>
    </message>
    <message id="zel-255">
        <source>Estimated Life Remaining</source>
        <translation>예상 남은 수명</translation>
    </message>
    <message id="zel-256">
        <source>Total Bytes Written</source>
        <translation>총 기록량</translation>
    </message>
    <message id="zel-257">
        <source>Current Temperature</source>
        <translation>현재 온도</translation>
    </message>
    <message id="zel-258">
        <source>Drive Details</source>
        <translation>드라이브 세부 정보</translation>
    </message>
    <message id="zel-259">
        <source>SMART Details</source>
        <translation>SMART 세부 정보</translation>
    </message>
    <message id="zel-260">
        <source>There is no recognized partition.</source>
        <translation>인식된 파티션이 없습니다.</translation>
    </message>
    <message id="zel-261">
        <source>Quick Diagnostics Scan</source>
        <translation>빠른 진단 검사</translation>
    </message>
    <message id="zel-262">
        <source>Full Diagnostics Scan</source>
        <translation>전체 진단 검사</translation>
    </message>
    <message id="zel-263">
        <source>Runs the drive's short SMART self-test, which checks the drive's main components. It takes about two minutes; you can keep using the computer meanwhile.</source>
        <translation>드라이브의 SMART 짧은 자체 테스트를 실행하여 주요 구성 요소를 검사합니다. 약 2분이 걸리며 그동안 컴퓨터를 계속 사용할 수 있습니다.</translation>
    </message>
    <message id="zel-264">
        <source>Runs the drive's extended SMART self-test, which also reads the whole storage area. It can take an hour or more, depending on the drive's capacity.</source>
        <translation>드라이브의 SMART 확장 자체 테스트를 실행하여 전체 저장 영역도 읽습니다. 드라이브 용량에 따라 1시간 이상 걸릴 수 있습니다.</translation>
    </message>
    <message id="zel-265">
        <source>Driver Version:</source>
        <translation>드라이버 버전:</translation>
    </message>
    <message id="zel-266">
        <source>Run</source>
        <translation>실행</translation>
    </message>
    <message id="zel-267">
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message id="zel-268">
        <source>Diagnotics quick scan is done successsfully!</source>
        <translation>빠른 진단 검사가 완료되었습니다!</translation>
    </message>
    <message id="zel-269">
        <source>Diagnotics quick scan is aborted!</source>
        <translation>빠른 진단 검사가 중단되었습니다!</translation>
    </message>
    <message id="zel-270">
        <source>Diagnotics quick scan fails!</source>
        <translation>빠른 진단 검사에 실패했습니다!</translation>
    </message>
    <message id="zel-271">
        <source>Diagnotics full scan is done successsfully!</source>
        <translation>전체 진단 검사가 완료되었습니다!</translation>
    </message>
    <message id="zel-272">
        <source>Diagnotics full scan is aborted!</source>
        <translation>전체 진단 검사가 중단되었습니다!</translation>
    </message>
    <message id="zel-273">
        <source>Diagnotics full scan fails!</source>
        <translation>전체 진단 검사에 실패했습니다!</translation>
    </message>
    <message id="zel-274">
        <source>Zelvane Version:</source>
        <translation>Zelvane 버전:</translation>
    </message>
    <message id="zel-275">
        <source>Operating System:</source>
        <translation>운영 체제:</translation>
    </message>
    <message id="zel-276">
        <source>CPU:</source>
        <translation>프로세서:</translation>
    </message>
    <message id="zel-277">
        <source>Usable RAM (MB):</source>
        <translation>사용 가능한 메모리(MB):</translation>
    </message>
    <message id="zel-278">
        <source>Base Board Vendor:</source>
        <translation>메인보드 제조사:</translation>
    </message>
    <message id="zel-279">
        <source>Base Board Model:</source>
        <translation>메인보드 모델:</translation>
    </message>
    <message id="zel-280">
        <source>SSD Optimization</source>
        <translation>SSD 최적화</translation>
    </message>
    <message id="zel-281">
        <source>Auto schedule the SSD optimization</source>
        <translation>SSD 최적화 자동 예약</translation>
    </message>
    <message id="zel-282">
        <source>This function performs a Trim command on the selected SSD. The run time is several minutes. It needs a partition to execute.</source>
        <translation>선택한 SSD에 Trim 명령을 실행합니다. 실행 시간은 몇 분이며, 파티션이 있어야 실행할 수 있습니다.</translation>
    </message>
    <message id="zel-283">
        <source>OS Optimization</source>
        <translation>OS 최적화</translation>
    </message>
    <message id="zel-284">
        <source>Basic</source>
        <translation>기본</translation>
    </message>
    <message id="zel-285">
        <source>Advance</source>
        <translation>고급</translation>
    </message>
    <message id="zel-286">
        <source>Restore</source>
        <translation>복원</translation>
    </message>
    <message id="zel-287">
        <source>Apply</source>
        <translation>적용</translation>
    </message>
    <message id="zel-288">
        <source>Optimize Option:</source>
        <translation>최적화 옵션:</translation>
    </message>
    <message id="zel-289">
        <source>SSD Optimization is done!</source>
        <translation>SSD 최적화가 완료되었습니다!</translation>
    </message>
    <message id="zel-290">
        <source>SSD Optimization is running!</source>
        <translation>SSD 최적화가 진행 중입니다!</translation>
    </message>
    <message id="zel-291">
        <source>OS Optimization is running!</source>
        <translation>OS 최적화가 진행 중입니다!</translation>
    </message>
    <message id="zel-292">
        <source>Restore OS Optimization items is done.</source>
        <translation>OS 최적화 항목을 복원했습니다.</translation>
    </message>
    <message id="zel-293">
        <source>Apply OS Optimization is done.</source>
        <translation>OS 최적화를 적용했습니다.</translation>
    </message>
    <message id="zel-294">
        <source>Security Erase</source>
        <translation>보안 삭제</translation>
    </message>
    <message id="zel-295">
        <source>Firmware Update</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message id="zel-296">
        <source>Zelvane Upgrade</source>
        <translation>Zelvane 업그레이드</translation>
    </message>
    <message id="zel-297">
        <source>Export Log</source>
        <translation>로그 내보내기</translation>
    </message>
    <message id="zel-298">
        <source>Security Erase returns the selected SSD to its factory performance: the drive's own erase command clears every block. All data on the drive is lost and cannot be recovered. The drive must not be the system drive and must hold no partition.</source>
        <translation>보안 삭제는 선택한 SSD를 출고 시 성능으로 되돌립니다. 드라이브 자체의 삭제 명령이 모든 블록을 지웁니다. 드라이브의 모든 데이터가 삭제되며 복구할 수 없습니다. 시스템 드라이브가 아니어야 하며 파티션이 없어야 합니다.</translation>
    </message>
    <message id="zel-299">
        <source>Drive Detail Information:</source>
        <translation>드라이브 세부 정보:</translation>
    </message>
    <message id="zel-300">
        <source>SMART Detail Information:</source>
        <translation>SMART 세부 정보:</translation>
    </message>
    <message id="zel-301">
        <source>Set Password command fail.</source>
        <translation>암호 설정 명령이 실패했습니다.</translation>
    </message>
    <message id="zel-302">
        <source>Error</source>
        <translation>오류</translation>
    </message>
    <message id="zel-303">
        <source>Security Erase Prepare command fail.</source>
        <translation>보안 삭제 준비 명령이 실패했습니다.</translation>
    </message>
    <message id="zel-304">
        <source>Security Erase command fail.</source>
        <translation>보안 삭제 명령이 실패했습니다.</translation>
    </message>
    <message id="zel-305">
        <source>Flush Cache command fail.</source>
        <translation>캐시 플러시 명령이 실패했습니다.</translation>
    </message>
    <message id="zel-306">
        <source>Win 8 or above not support security erase!</source>
        <translation>Win 8 이상에서는 보안 삭제를 지원하지 않습니다!</translation>
    </message>
    <message id="zel-307">
        <source>Non-QUARN Product.</source>
        <translation>QUARN 제품이 아닙니다.</translation>
    </message>
    <message id="zel-308">
        <source>This SSD is system drive and it can't do security erase.</source>
        <translation>이 SSD는 시스템 드라이브이므로 보안 삭제를 할 수 없습니다.</translation>
    </message>
    <message id="zel-309">
        <source>This SSD has some partitions, please delete all partitions before do security erase.</source>
        <translation>이 SSD에 파티션이 있습니다. 보안 삭제 전에 모든 파티션을 삭제하십시오.</translation>
    </message>
    <message id="zel-310">
        <source>Target drive is frozen. Can't do security erase. Please try to hot plug the drive.</source>
        <translation>대상 드라이브가 고정(frozen) 상태이므로 보안 삭제를 할 수 없습니다. 드라이브를 핫 플러그해 보십시오.</translation>
    </message>
    <message id="zel-311">
        <source>Target drive is locked.</source>
        <translation>대상 드라이브가 잠겨 있습니다.</translation>
    </message>
    <message id="zel-312">
        <source>The operation will erase all data. Are you sure to do it?</source>
        <translation>이 작업은 모든 데이터를 삭제합니다. 계속하시겠습니까?</translation>
    </message>
    <message id="zel-313">
        <source>Warning</source>
        <translation>경고</translation>
    </message>
    <message id="zel-314">
        <source>The last warning. Are you sure to do security erase?</source>
        <translation>마지막 경고입니다. 보안 삭제를 실행하시겠습니까?</translation>
    </message>
    <message id="zel-316">
        <source>Export log file done.</source>
        <translation>로그 파일을 내보냈습니다.</translation>
    </message>
    <message id="zel-317">
        <source>Security Erase done. Please reboot system.</source>
        <translation>보안 삭제가 완료되었습니다. 시스템을 다시 시작하십시오.</translation>
    </message>
    <message id="zel-318">
        <source>Done</source>
        <translation>완료</translation>
    </message>
    <message id="zel-319">
        <source>Decrypt Log</source>
        <translation>로그 해독</translation>
    </message>
    <message id="zel-320">
        <source>Decrypt Log Done!</source>
        <translation>로그 해독이 완료되었습니다!</translation>
    </message>
    <message id="zel-321">
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message id="zel-322">
        <source>Value</source>
        <translation>값</translation>
    </message>
    <message id="zel-323">
        <source>Description</source>
        <translation>설명</translation>
    </message>
    <message id="zel-324">
        <source>BIOS Version</source>
        <translation>BIOS 버전</translation>
    </message>
    <message id="zel-325">
        <source>Not Support Security Command, Can't do security erase!</source>
        <translation>보안 명령을 지원하지 않아 보안 삭제를 할 수 없습니다!</translation>
    </message>
    <message id="zel-326">
        <source>Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>프리페치 / 자동 조각 모음. 자세한 내용은 사용자 설명서를 참조하십시오.</translation>
    </message>
    <message id="zel-327">
        <source>Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Superfetch / 프리페치 / 자동 조각 모음. 자세한 내용은 사용자 설명서를 참조하십시오.</translation>
    </message>
    <message id="zel-328">
        <source>Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail.</source>
        <translation>자동 조각 모음 / 대용량 시스템 캐시 / 프리페치. 자세한 내용은 사용자 설명서를 참조하십시오.</translation>
    </message>
    <message id="zel-329">
        <source>Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / Prefetch / System Files in Memory. You can refer to user guide for more detail.</source>
        <translation>자동 조각 모음 / 최대 절전 모드 / NTFS 메모리 사용량 / 대용량 시스템 캐시 / Superfetch / 프리페치 / 시스템 파일 메모리 상주. 자세한 내용은 사용자 설명서를 참조하십시오.</translation>
    </message>
    <message id="zel-330">
        <source>System Optimization</source>
        <translation>시스템 최적화</translation>
    </message>
    <message id="zel-331">
        <source>Target drive has been enabled security.</source>
        <translation>대상 드라이브에 보안 기능이 활성화되어 있습니다.</translation>
    </message>
    <message id="zel-332">
        <source>R/W Cmd Ratio</source>
        <translation>읽기/쓰기 명령 비율</translation>
    </message>
    <message id="zel-333">
        <source>ATA Command Summary</source>
        <translation>ATA 명령 요약</translation>
    </message>
    <message id="zel-334">
        <source>512 Byte</source>
        <translation>512바이트</translation>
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
        <translation>Zelvane 서비스를 중지하는 중입니다. 그동안 모든 작업을 할 수 없습니다!</translation>
    </message>
    <message id="zel-341">
        <source>Zelvane Service is stopped successfully!</source>
        <translation>Zelvane 서비스가 중지되었습니다!</translation>
    </message>
    <message id="zel-342">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="zel-343">
        <source>Hex</source>
        <translation>16진수</translation>
    </message>
    <message id="zel-344">
        <source>Current</source>
        <translation>현재 값</translation>
    </message>
    <message id="zel-345">
        <source>Worst</source>
        <translation>최악 값</translation>
    </message>
    <message id="zel-346">
        <source>Threshold</source>
        <translation>임계값</translation>
    </message>
    <message id="zel-347">
        <source>Raw</source>
        <translation>원시 값</translation>
    </message>
    <message id="zel-348">
        <source>Please upgrade your Zelvane software to the latest version.</source>
        <translation>Zelvane 소프트웨어를 최신 버전으로 업그레이드하십시오.</translation>
    </message>
    <message id="zel-349">
        <source>Firmware upgrade is complete. Please reboot the system to activate the new firmware.</source>
        <translation>펌웨어 업그레이드가 완료되었습니다. 새 펌웨어를 적용하려면 시스템을 다시 시작하십시오.</translation>
    </message>
    <message id="zel-350">
        <source>Firmware upgrade failed.</source>
        <translation>펌웨어 업그레이드에 실패했습니다.</translation>
    </message>
    <message id="zel-351">
        <source>Connection to server failed. Please make certain you have an internet connection and try again.</source>
        <translation>서버에 연결하지 못했습니다. 인터넷 연결을 확인한 후 다시 시도하십시오.</translation>
    </message>
    <message id="zel-352">
        <source>You already have the latest firmware version.</source>
        <translation>이미 최신 펌웨어 버전입니다.</translation>
    </message>
    <message id="zel-354">
        <source>You already have the latest firmware version.</source>
        <translation>이미 최신 펌웨어 버전입니다.</translation>
    </message>
    <message id="zel-355">
        <source>Firmware download failed. Please try downloading again.</source>
        <translation>펌웨어 다운로드에 실패했습니다. 다시 다운로드하십시오.</translation>
    </message>
    <message id="zel-356">
        <source>You already have the latest version of Zelvane.</source>
        <translation>이미 최신 버전의 Zelvane을 사용하고 있습니다.</translation>
    </message>
    <message id="zel-357">
        <source>This is not an QUARN product!</source>
        <translation>QUARN 제품이 아닙니다!</translation>
    </message>
    <message id="zel-358">
        <source>Please upgrade firmware manually from the downloaded package.</source>
        <translation>다운로드한 패키지로 펌웨어를 수동으로 업그레이드하십시오.</translation>
    </message>
    <message id="zel-359">
        <source>You already have the latest firmware version.</source>
        <translation>이미 최신 펌웨어 버전입니다.</translation>
    </message>
    <message id="zel-360">
        <source>No available SATA disk! Try using a windows AHCI driver for SATA controllers. This window will quit.</source>
        <translation>사용 가능한 SATA 디스크가 없습니다! SATA 컨트롤러에 Windows AHCI 드라이버를 사용해 보십시오. 이 창은 닫힙니다.</translation>
    </message>
    <message id="zel-362">
        <source>Firmware upgrade is not supported on IDE and RAID mode.</source>
        <translation>IDE 및 RAID 모드에서는 펌웨어 업그레이드가 지원되지 않습니다.</translation>
    </message>
    <message id="zel-363">
        <source>Scheduled Trim performs trim function automatically by user specified interval.</source>
        <translation>예약 Trim은 사용자가 지정한 간격으로 Trim을 자동 실행합니다.</translation>
    </message>
    <message id="zel-364">
        <source>Trim is in progress.</source>
        <translation>Trim이 진행 중입니다.</translation>
    </message>
    <message id="zel-365">
        <source>Query Supported Models List Error</source>
        <translation>지원 모델 목록 조회 오류</translation>
    </message>
    <message id="zel-366">
        <source>New SSD Zelvane version available. Update now?</source>
        <translation>새 SSD Zelvane 버전을 사용할 수 있습니다. 지금 업데이트하시겠습니까?</translation>
    </message>
    <message id="zel-367">
        <source>Info</source>
        <translation>정보</translation>
    </message>
</context>
</TS>
